#include "graphics/draw_line.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "graphics/graphics_screen.h"
#include "platform/machine/platform.h"

namespace {

using Points = std::set<std::pair<int, int>>;

struct LineCase {
  std::string name;
  int x1, y1, x2, y2;
  Points lit;  // empty with `count` set: only the number of lit pixels is checked
  int count = -1;
};

Points LitPixels(std::uint8_t colour) {
  Points lit;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      if (platform::video.vga[y * 320 + x] == colour) lit.insert({x, y});
  return lit;
}

Points Draw(int x1, int y1, int x2, int y2) {
  OpenGraphicsScreen();
  DrawLine(static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1), static_cast<std::int16_t>(x2),
           static_cast<std::int16_t>(y2), 9);
  Points lit = LitPixels(9);
  EXPECT_EQ(lit.size() + LitPixels(0).size(), 64000u) << "a pixel in another colour";
  return lit;
}

const std::vector<LineCase> kLines = {
    {"single point", 0, 0, 0, 0, {{0, 0}}},
    {"shallow, forward", 0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
    {"shallow, backward", 4, 2, 0, 0, {{4, 2}, {3, 2}, {2, 1}, {1, 1}, {0, 0}}},
    {"diagonal is drawn along y", 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
    {"diagonal, backward", 3, 3, 0, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
    // The error starts at 1 div 2 = 0 and never exceeds 1: the minor step never comes, so the
    // last pixel is not the end point.
    {"unit diagonal stops short of its end", 0, 0, 1, 1, {{0, 0}, {0, 1}}},
    {"unit diagonal, backward", 1, 1, 0, 0, {{1, 1}, {1, 0}}},
    {"steep, forward", 0, 0, 2, 4, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}}},
    {"steep, backward", 2, 4, 0, 0, {{2, 4}, {2, 3}, {1, 2}, {1, 1}, {0, 0}}},
    {"horizontal, leftward", 7, 5, 3, 5, {{3, 5}, {4, 5}, {5, 5}, {6, 5}, {7, 5}}},
    {"vertical, upward", 2, 9, 2, 6, {{2, 6}, {2, 7}, {2, 8}, {2, 9}}},
    {"negative start is clipped point by point", -2, 0, 2, 0, {{0, 0}, {1, 0}, {2, 0}}},
    {"the Sierpinski edge loses only its first pixel", 320, 100, 80, 13, {}, 240},
    {"the same edge, backward", 80, 13, 320, 100, {}, 240},
    // The difference wraps to -1: one step from -32768 to 32767, both beyond the screen. A
    // line in wider arithmetic would sweep the whole row.
    {"16-bit wrap of the difference", -32768, 0, 32767, 0, {}, 0},
};

TEST(DrawLine, LightsExactlyTheRulesPixels) {
  for (const LineCase& line : kLines) {
    const Points lit = Draw(line.x1, line.y1, line.x2, line.y2);
    if (line.count >= 0) {
      EXPECT_EQ(static_cast<int>(lit.size()), line.count) << line.name;
    } else {
      EXPECT_EQ(lit, line.lit) << line.name;
    }
  }
}

TEST(DrawLine, ClippedEdgeKeepsEveryPixelButTheTip) {
  const Points lit = Draw(320, 100, 80, 13);
  EXPECT_TRUE(lit.count({80, 13}));
  EXPECT_TRUE(lit.count({319, 100}));
  // One pixel per column from 80 to 319.
  std::set<int> columns;
  for (const auto& p : lit) columns.insert(p.first);
  EXPECT_EQ(columns.size(), 240u);
  EXPECT_EQ(*columns.begin(), 80);
  EXPECT_EQ(*columns.rbegin(), 319);
}

}  // namespace
