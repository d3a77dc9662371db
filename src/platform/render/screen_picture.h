// What the window shows, made from the video hardware: the picture in 32-bit pixels
// (0xAARRGGBB), kept from frame to frame so that only what changed is made again, and where
// in the window it goes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/machine/platform.h"
#include "platform/render/screen_rect.h"
#include "platform/render/screen_render.h"

namespace platform {

// Where the screen goes in an output of `outputWidth` x `outputHeight` device pixels: the
// largest rectangle of the monitor's shape that fits, centred, the same for the text screen and
// the graphics screen. The shape is 4:3 with `keepAspect`, as on the monitors of the time;
// without it 16:10, where the graphics screen's pixels are square.
Rect ScreenRect(int outputWidth, int outputHeight, bool keepAspect);

// The VGA's blink: characters 16 frames on and 16 off at 70 frames a second, the cursor twice
// as fast.
struct BlinkPhase {
  bool characters;  // blinking characters shown
  bool cursor;      // cursor shown
};
BlinkPhase BlinkAt(std::uint64_t milliseconds);
// The first millisecond after `milliseconds` at which either phase changes.
std::uint64_t NextBlinkChange(std::uint64_t milliseconds);

// The screen of the current video mode as the window shows it.
class ScreenPicture {
 public:
  ScreenPicture();

  // Brings the pixels up to date with the video hardware. Returns false when nothing changed;
  // otherwise `dirty` is the part whose pixels changed (the whole of it after a mode change).
  bool Update(BlinkPhase blink, Rect& dirty);
  // Whether the current text screen has something that blinks: a character with bit 7 set, or
  // the cursor (always, in text mode).
  bool Blinks() const { return mode_ == VideoMode::Text; }

  VideoMode Mode() const { return mode_; }
  int Width() const { return mode_ == VideoMode::Text ? kTextPixelWidth : kVgaWidth; }
  int Height() const { return mode_ == VideoMode::Text ? kTextPixelHeight : kVgaHeight; }
  const std::uint32_t* Pixels() const { return pixels_.data(); }
  int Pitch() const { return Width() * 4; }  // bytes from one row to the next

 private:
  bool UpdateText(BlinkPhase blink, Rect& dirty);
  bool UpdateGraphics(Rect& dirty);

  VideoMode mode_ = VideoMode::Text;
  bool valid_ = false;  // pixels_ hold a complete picture of mode_
  std::vector<std::uint32_t> pixels_;

  // Text: each cell as drawn (character, attribute, whether its blink was shown, the cursor).
  struct CellState {
    std::uint8_t character, attribute;
    bool shown, cursor;
    bool operator==(const CellState&) const = default;
  };
  std::vector<CellState> cells_;

  // Graphics: the indices as drawn, and the colour of each index.
  std::vector<std::uint8_t> indices_;
  std::uint32_t colours_[kDacRegisters] = {};
  std::uint32_t dacChanges_ = 0;
};

}  // namespace platform
