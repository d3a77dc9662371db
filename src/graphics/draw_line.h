// Straight lines with integer steps only, pixel by pixel through PlotPixel, so the parts of a
// line beyond the screen are clipped point by point.
#pragma once

#include <cstdint>

#include "graphics/graphics_screen.h"

// Draws from (x1, y1) to (x2, y2), both ends included: max(|dx|, |dy|) + 1 pixels. The error
// term starts at half the major length and the minor coordinate steps only when it becomes
// strictly greater than the major length, so a line drawn from A to B can light other pixels
// than the same line drawn from B to A. All arithmetic is 16-bit and wraps. Inline, so the
// triangles' many short lines cost no call each.

namespace draw_line_detail {

// 16-bit integer arithmetic that wraps, as the program's integers do.
constexpr std::int16_t Add16(std::int16_t a, std::int16_t b) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(a) + static_cast<std::uint16_t>(b));
}
constexpr std::int16_t Sub16(std::int16_t a, std::int16_t b) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(a) - static_cast<std::uint16_t>(b));
}
// |-32768| stays -32768.
constexpr std::int16_t Abs16(std::int16_t a) { return a < 0 ? Sub16(0, a) : a; }
// Division truncating toward zero.
constexpr std::int16_t Half16(std::int16_t a) { return static_cast<std::int16_t>(a / 2); }

}  // namespace draw_line_detail

// The points of the line in the order drawn, each handed to plot(x, y). Usable at compile time,
// so tables of what small lines light can be built from the same rule.
template <class Plot>
constexpr void TraceLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, Plot&& plot) {
  using namespace draw_line_detail;
  if (x1 == x2 && y1 == y2) {  // the rule lights the one point: most lines of a deep level
    plot(x1, y1);
    return;
  }
  std::int16_t dx = Sub16(x2, x1);
  std::int16_t dy = Sub16(y2, y1);
  const std::int16_t sx = dx < 0 ? -1 : 1;
  const std::int16_t sy = dy < 0 ? -1 : 1;
  dx = Abs16(dx);
  dy = Abs16(dy);
  if (dy < dx) {
    std::int16_t err = Half16(dx);
    while (x1 != x2) {
      plot(x1, y1);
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
      plot(x1, y1);
      err = Add16(err, dx);
      if (err > dy) {
        err = Sub16(err, dy);
        x1 = Add16(x1, sx);
      }
      y1 = Add16(y1, sy);
    }
  }
  plot(x1, y1);
}

inline void DrawLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::uint8_t colour) {
  TraceLine(x1, y1, x2, y2, [colour](std::int16_t x, std::int16_t y) {
    PlotPixel(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), colour);
  });
}
