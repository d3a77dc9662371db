// What a backend provides behind platform.h. A backend owns the keyboard buffer and the clock;
// the video memory is shared and read by the backend whenever it wants to show it.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace platform {

class Backend {
 public:
  virtual ~Backend() = default;

  virtual void VideoModeSet() {}
  virtual void DacSet() {}
  virtual bool KeyCodeWaiting() = 0;
  virtual int WaitKeyCode() = 0;
  virtual void FlushKeyCodes() = 0;
  virtual bool BreakPending() = 0;
  virtual void Pause(unsigned milliseconds) = 0;
  virtual std::uint64_t Milliseconds() = 0;
  virtual void Bell() {}
  // Called once, before EndProgram unwinds: the last look at the screen.
  virtual void ProgramEnding(int /*exitCode*/, EndReason /*reason*/) {}
};

// The backend stays installed until another one is; RunProgram needs one.
void InstallBackend(Backend* backend);
Backend* InstalledBackend();

}  // namespace platform
