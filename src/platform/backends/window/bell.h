// The PC speaker's beep through SDL audio: a short square wave. The audio device is opened
// only to play it and closed again soon after, so a waiting program keeps no audio thread busy;
// without a device the bell is silent and nothing fails.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace platform::window {

class Speaker {
 public:
  Speaker() = default;
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;
  ~Speaker();

  void Beep(std::uint64_t now);
  // Closes the device once the beep has played; call when `now` reaches NextWork().
  void Tick(std::uint64_t now);
  // When Tick has work to do, or UINT64_MAX.
  std::uint64_t NextWork() const;

 private:
  bool Open();
  void Close();

  bool unavailable_ = false;  // no audio: every bell is silent
  bool initialised_ = false;
  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec spec_{};
  std::uint64_t closeAt_ = 0;
};

}  // namespace platform::window
