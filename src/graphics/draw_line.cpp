/*
 * Draws a line by moving one pixel at a time along the longer axis, while an error term decides
 * when the shorter axis moves too. DrawLine takes the direction signs before it makes the lengths
 * positive, then follows one of two mirrored loops. Every step goes through the wrapping helpers.
 */
#include "graphics/draw_line.h"

#include "graphics/graphics_screen.h"

namespace {

// 16-bit integer arithmetic that wraps, as the program's integers do.
inline std::int16_t Add16(std::int16_t a, std::int16_t b) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(a) + static_cast<std::uint16_t>(b));
}
inline std::int16_t Sub16(std::int16_t a, std::int16_t b) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(a) - static_cast<std::uint16_t>(b));
}
// |-32768| stays -32768.
inline std::int16_t Abs16(std::int16_t a) { return a < 0 ? Sub16(0, a) : a; }
// Division truncating toward zero.
inline std::int16_t Half16(std::int16_t a) { return static_cast<std::int16_t>(a / 2); }

inline void Plot(std::int16_t x, std::int16_t y, std::uint8_t colour) {
  PlotPixel(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), colour);
}

}  // namespace

void DrawLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::uint8_t colour) {
  std::int16_t dx = Sub16(x2, x1);
  std::int16_t dy = Sub16(y2, y1);
  const std::int16_t sx = dx < 0 ? -1 : 1;
  const std::int16_t sy = dy < 0 ? -1 : 1;
  dx = Abs16(dx);
  dy = Abs16(dy);
  if (dy < dx) {
    // From (0, 0) to (4, 2) err starts at 2 and goes 4, 6 which drops to 2, 4, 6 which drops to 2,
    // lighting (0,0), (1,0), (2,1), (3,1), (4,2).
    std::int16_t err = Half16(dx);
    while (x1 != x2) {
      Plot(x1, y1, colour);
      err = Add16(err, dy);
      if (err > dx) {
        err = Sub16(err, dx);
        y1 = Add16(y1, sy);
      }
      x1 = Add16(x1, sx);
    }
  } else {
    std::int16_t err = Half16(dy);
    while (y1 != y2) {
      Plot(x1, y1, colour);
      err = Add16(err, dx);
      if (err > dy) {
        err = Sub16(err, dy);
        x1 = Add16(x1, sx);
      }
      y1 = Add16(y1, sy);
    }
  }
  // The loops stop before plotting the end point.
  Plot(x1, y1, colour);
}
