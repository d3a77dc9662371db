// The screen as one block of bytes, so that the program (in a worker) can hand it to the page
// that shows it: video mode, cursor, and the memory of that mode (the text cells, or the
// pixels and the DAC).
//
//   byte 0     the video mode (03h or 13h)
//   bytes 1-2  the cursor column and row, from 0
//   byte 3     0
//   text:      4,000 bytes of character and attribute per cell
//   graphics:  64,000 palette indices, then 768 DAC levels
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace platform::web {

constexpr std::size_t kScreenStateHeader = 4;

// The screen as it is now.
std::vector<std::uint8_t> CaptureScreenState();

// Makes the video hardware show `state`. False, and nothing changed, when it is not a block
// that CaptureScreenState makes.
bool RestoreScreenState(std::span<const std::uint8_t> state);

// Tells whether the screen changed since it was last looked at.
class ScreenWatcher {
 public:
  // The screen's state when it differs from the one returned last time; empty otherwise.
  std::span<const std::uint8_t> Changed();

 private:
  std::vector<std::uint8_t> last_;
};

}  // namespace platform::web
