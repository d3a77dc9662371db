// The screen as the page's canvas shows it: RGBA pixels, made again only where the video
// hardware or the blink changed since the last frame.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/window/picture.h"

namespace platform::web {

class PagePicture {
 public:
  // Brings the pixels up to date, blinking as at `blink`. False: nothing changed.
  bool Update(window::BlinkPhase blink);
  int Width() const { return picture_.Width(); }
  int Height() const { return picture_.Height(); }
  // The part that changed in the last Update that returned true.
  const window::Rect& Dirty() const { return dirty_; }
  // Width * Height * 4 bytes: red, green, blue, alpha.
  const std::uint8_t* Rgba() const { return rgba_.data(); }
  bool Blinks() const { return picture_.Blinks(); }

 private:
  window::Picture picture_;
  window::Rect dirty_;
  std::vector<std::uint8_t> rgba_;
};

}  // namespace platform::web
