#include "platform/backends/window/bell.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/machine/bell_tone.h"

namespace platform::window {

namespace {

constexpr int kLingerMs = 500;  // the device stays open this long after the queue empties
constexpr std::int16_t kAmplitude = 6000;

}  // namespace

Speaker::~Speaker() {
  Close();
  if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool Speaker::Open() {
  if (device_ != 0) return true;
  if (unavailable_) return false;
  if (!initialised_) {
    // Without a sound card only a sound server can play the beep; ALSA would just complain on
    // standard error.
    if (!SDL_GetHint(SDL_HINT_AUDIODRIVER) && access("/dev/snd", F_OK) != 0) {
      SDL_SetHint(SDL_HINT_AUDIODRIVER, "pipewire,pulseaudio");
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      unavailable_ = true;
      return false;
    }
    initialised_ = true;
  }
  SDL_AudioSpec want{};
  want.freq = 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &spec_, 0);
  if (device_ == 0) {
    unavailable_ = true;
    return false;
  }
  return true;
}

void Speaker::Close() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  device_ = 0;
}

void Speaker::Beep(std::uint64_t now) {
  if (!Open()) return;
  // Bells rung faster than they play extend the tone, up to a second of it.
  if (SDL_GetQueuedAudioSize(device_) > static_cast<Uint32>(spec_.freq) * 2) return;
  const int samples = spec_.freq * kBellDurationMs / 1000;
  const int ramp = spec_.freq / 200;  // 5 ms in and out, so the tone does not click
  std::vector<std::int16_t> wave(static_cast<std::size_t>(samples));
  const double period = spec_.freq / kBellFrequency;
  for (int i = 0; i < samples; ++i) {
    const double phase = i / period - static_cast<long>(i / period);
    const int edge = std::min({i, samples - 1 - i, ramp});
    const int level = kAmplitude * edge / ramp;
    wave[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(phase < 0.5 ? level : -level);
  }
  if (SDL_QueueAudio(device_, wave.data(), static_cast<Uint32>(wave.size() * sizeof wave[0])) != 0) {
    Close();
    return;
  }
  SDL_PauseAudioDevice(device_, 0);
  closeAt_ = now + static_cast<std::uint64_t>(SDL_GetQueuedAudioSize(device_) / 2 * 1000 / spec_.freq) + kLingerMs;
}

void Speaker::Tick(std::uint64_t now) {
  if (device_ == 0 || now < closeAt_) return;
  if (SDL_GetQueuedAudioSize(device_) > 0) {
    closeAt_ = now + kLingerMs;
    return;
  }
  Close();
}

std::uint64_t Speaker::NextWork() const { return device_ != 0 ? closeAt_ : std::numeric_limits<std::uint64_t>::max(); }

}  // namespace platform::window
