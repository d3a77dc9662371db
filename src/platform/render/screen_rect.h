// A rectangle of pixels, in the screen's or the window's pixels.
#pragma once

namespace platform {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Rect&) const = default;
  bool Empty() const { return w <= 0 || h <= 0; }
};

}  // namespace platform
