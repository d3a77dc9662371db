// The graphics screen kept as it changes, for an animated GIF of its palette: one frame for
// every state of the screen, its indices and its DAC as they were when the DAC was loaded, held
// for as long as the program showed it (on its own clock, so a headless run's virtual time makes
// the same frames every time). A state shown for no time at all (replaced in the same
// millisecond) was never seen and is left out. Frames whose indices are those of the frame
// before share them, so a turn of the palette holds one copy of the picture.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/machine/platform.h"

namespace platform {

struct PaletteFrame {
  std::shared_ptr<const std::vector<std::uint8_t>> indices;  // kVgaBytes palette indices
  std::array<std::uint8_t, kDacBytes> dac;                   // six-bit levels
  std::uint64_t milliseconds = 0;                            // how long it was shown
};

// How large a recording is written: the screen's 320x200, or enlarged 5 x 6 to 1600x1200.
enum class GifSize { Screen, Enlarged };

class PaletteRecording {
 public:
  // A whole turn of the palette: after that many frames the next state ends the recording.
  static constexpr std::size_t kTurnFrames = kDacRegisters;

  // Starts with the graphics screen as it is now, at `now` on the program's clock.
  explicit PaletteRecording(std::uint64_t now);

  // The DAC was loaded at `now`: the state before it becomes a frame. False once the recording
  // holds a whole turn; it takes nothing more then.
  bool DacLoaded(std::uint64_t now);
  // The recording ends at `now` (a key, the end of the run). It holds at least one frame after
  // this, even if it was stopped the moment it began.
  void Stop(std::uint64_t now);
  // The recording ends with a mode set: the DAC load that came last was the mode set's own, and
  // the screen it began was never the picture's. At least one frame too, unless the recording
  // began after that load (from another thread): then it saw no picture and holds none.
  void StopAtModeSet();

  bool Complete() const { return complete_; }
  const std::vector<PaletteFrame>& Frames() const { return frames_; }

 private:
  void EndState(std::uint64_t now);
  void Capture(std::uint64_t now);

  std::vector<PaletteFrame> frames_;
  PaletteFrame current_;
  std::uint64_t since_ = 0;
  PaletteFrame replaced_;  // the state before current_, when it was replaced unseen
  bool complete_ = false;
};

}  // namespace platform
