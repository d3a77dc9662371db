// What a backend provides behind platform.h: the keyboard buffer, the clock, the bell, and the
// moments when the screen is worth a look. The video memory is shared; a backend reads it
// whenever it wants to show it. The three backends are in backends/: headless/ (key scripts,
// snapshot files), window/ (SDL2) and web/ (the browser page).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/machine/platform.h"

namespace platform {

class Backend {
 public:
  virtual ~Backend() = default;

  // A video mode was set, or the DAC loaded: a good moment to show the screen.
  virtual void VideoModeSet() {}
  virtual void DacSet() {}
  // The keyboard buffer and Ctrl-Break, as platform.h describes them.
  virtual bool BufferHasKeyCode() = 0;
  virtual int TakeKeyCode() = 0;
  virtual void EmptyKeyBuffer() = 0;
  virtual bool BreakPending() = 0;
  // The clock.
  virtual void Sleep(unsigned milliseconds) = 0;
  virtual std::uint64_t Milliseconds() = 0;
  // See platform.h; a real clock never leaps.
  virtual std::uint64_t LeapWholeTurns(std::uint64_t /*turnMilliseconds*/) { return 0; }
  virtual void Bell() {}
  // The run-time error stop's message, one line without its line end, for whoever runs the
  // program; it is on the screen already. By default on standard error.
  virtual void ReportRunTimeError(std::string_view message);
  // Called once, before EndProgram unwinds: the last look at the screen.
  virtual void ProgramEnding(int /*exitCode*/, EndReason /*reason*/) {}
};

// The machine with nothing behind it, installed whenever no other backend is: nobody types, so
// a key read ends the run as a key script that ran out does (kExitScriptDone); the clock stands
// still; the bell is silent.
class BareBackend : public Backend {
 public:
  bool BufferHasKeyCode() override { return false; }
  int TakeKeyCode() override;
  void EmptyKeyBuffer() override {}
  bool BreakPending() override { return false; }
  void Sleep(unsigned) override {}
  std::uint64_t Milliseconds() override { return 0; }
};

// The backend stays installed until another one is; nullptr puts the bare machine back.
void InstallBackend(Backend* backend);
Backend* InstalledBackend();  // never nullptr

// `backend` installed for the life of the scope, and the bare machine back at its end however
// the scope is left, so an exception cannot leave a backend installed that no longer exists.
class BackendInstalled {
 public:
  explicit BackendInstalled(Backend* backend) { InstallBackend(backend); }
  ~BackendInstalled() { InstallBackend(nullptr); }
  BackendInstalled(const BackendInstalled&) = delete;
  BackendInstalled& operator=(const BackendInstalled&) = delete;
};

}  // namespace platform
