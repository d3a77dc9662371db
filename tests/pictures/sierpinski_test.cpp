// The Sierpinski triangle: the level as typed, the pictures of the first levels pixel for
// pixel, the colour order, and the stops for bad levels.
#include "pictures/sierpinski.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "graphics/draw_line.h"
#include "graphics/graphics_screen.h"
#include "platform/machine/platform.h"
#include "platform/runtime/console.h"
#include "support/test_support.h"

namespace {

using Screen = std::vector<std::uint8_t>;

struct LevelRun {
  int exitCode = -1;
  std::string state;                // of the last screen
  Screen picture;                   // the "picture" snapshot, or the last screen when in graphics mode
  std::vector<std::string> prompt;  // text rows while the level was typed
  std::string promptAttributes;
};

// Types `level` and Enter at the prompt, snapshots the picture, then presses a key.
LevelRun TypeLevel(const std::string& level) {
  test::TempDir dir;
  LevelRun run;
  run.exitCode = test::RunHeadless(
      "<snap prompt>" + level + "<Enter><snap picture>q",
      [] {
        StartConsole();
        SierpinskiTriangle();
      },
      dir.path());
  run.state = test::ReadFile(dir / "exit.state");
  for (const char* name : {"picture.vga", "exit.vga"}) {
    if (std::filesystem::exists(dir / name)) {
      const std::string vga = test::ReadFile(dir / name);
      run.picture.assign(vga.begin(), vga.end());
      break;
    }
  }
  run.prompt = test::SnapshotRows(dir.path(), "prompt");
  run.promptAttributes = test::ReadFile(dir / "prompt.attr");
  return run;
}

std::map<int, int> ColourCounts(const Screen& screen) {
  std::map<int, int> counts;
  for (std::uint8_t index : screen)
    if (index != 0) ++counts[index];
  return counts;
}

// Nothing drawn but the run-time error message, which the stop writes on the graphics screen
// at the cursor: white text on the first text line.
bool OnlyTheErrorMessage(const Screen& screen) {
  for (int i = 0; i < platform::kVgaBytes; ++i) {
    if (screen[i] != 0 && (screen[i] != 15 || i / 320 >= 16)) return false;
  }
  return true;
}

struct Point {
  int x, y;
};

// The expected picture drawn with DrawLine from screen corners, triangle by triangle.
struct Triangle {
  Point a, b, c;
  std::uint8_t colour;
};

Screen Expected(const std::vector<Triangle>& triangles) {
  OpenGraphicsScreen();
  for (const Triangle& t : triangles) {
    DrawLine(t.a.x, t.a.y, t.b.x, t.b.y, t.colour);
    DrawLine(t.b.x, t.b.y, t.c.x, t.c.y, t.colour);
    DrawLine(t.c.x, t.c.y, t.a.x, t.a.y, t.colour);
  }
  return Screen(platform::video.vga, platform::video.vga + platform::kVgaBytes);
}

TEST(SierpinskiTriangle, AsksForTheLevelInYellowOnBlue) {
  const LevelRun run = TypeLevel("0");
  ASSERT_EQ(run.prompt.size(), 25u);
  EXPECT_EQ(run.prompt[0].substr(0, 29), "Recursive Triangle Generator ");
  EXPECT_EQ(run.prompt[1], std::string(80, ' '));
  EXPECT_EQ(run.prompt[2].substr(0, 10), "Level =>  ");
  EXPECT_EQ(run.promptAttributes, std::string(2000, '\x1E'));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.state.substr(0, 9), "mode=text");
}

TEST(SierpinskiTriangle, LevelZeroIsTheOutlineWithItsTipClipped) {
  const LevelRun run = TypeLevel("0");
  EXPECT_EQ(ColourCounts(run.picture), (std::map<int, int>{{155, 652}}));
  EXPECT_EQ(run.picture, Expected({{{320, 100}, {80, 13}, {80, 187}, 155}}));
}

TEST(SierpinskiTriangle, LevelOneDrawsThreeCornerTrianglesInTheFirstColour) {
  const LevelRun run = TypeLevel("1");
  // The tip's triangle has its third corner at (200, 143): -87 / 2 is -43, toward zero.
  EXPECT_EQ(run.picture, Expected({{{320, 100}, {200, 57}, {200, 143}, 155},
                                   {{80, 13}, {80, 100}, {200, 57}, 155},
                                   {{80, 187}, {200, 143}, {80, 100}, 155}}));
}

// Each group of smallest triangles takes the colour left by the triangle finished last, so
// the colour of a level-L triangle is set only after its three parts are drawn.
TEST(SierpinskiTriangle, ColoursChangeAfterEachFinishedTriangle) {
  struct Case {
    std::string level;
    std::set<int> colours;
  };
  const Case cases[] = {
      {"1", {155}},
      {"2", {155, 71}},
      {"3", {155, 71, 107}},
      {"5", {155, 71, 107, 143, 179}},
  };
  for (const Case& c : cases) {
    std::set<int> colours;
    for (const auto& [index, count] : ColourCounts(TypeLevel(c.level).picture)) colours.insert(index);
    EXPECT_EQ(colours, c.colours) << "level " << c.level;
  }
  // Level 2: the three triangles at the tip (right of column 200) are drawn first, in 155; the
  // six others in 71, over the shared corners.
  const Screen level2 = TypeLevel("2").picture;
  int first = 0, later = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int index = level2[y * 320 + x];
      if (index == 0) continue;
      if (x > 200) {
        EXPECT_EQ(index, 155) << x << "," << y;
        ++first;
      } else if (x < 200) {
        EXPECT_EQ(index, 71) << x << "," << y;
        ++later;
      }
    }
  }
  EXPECT_GT(first, 0);
  EXPECT_GT(later, first);
}

TEST(SierpinskiTriangle, TakesTheLevelAsAnIntegerToken) {
  const Screen level2 = TypeLevel("2").picture;
  struct Case {
    std::string typed;
    const Screen* same;
  };
  const Screen level0 = TypeLevel("0").picture;
  const Case cases[] = {
      {" 2 ", &level2}, {"$2", &level2}, {"+2", &level2}, {"65536", &level0},  // only the low 16 bits count
  };
  for (const Case& c : cases) {
    const LevelRun run = TypeLevel(c.typed);
    EXPECT_EQ(run.exitCode, 0) << c.typed;
    EXPECT_TRUE(run.picture == *c.same) << c.typed;
  }
}

TEST(SierpinskiTriangle, StopsOnBadLevels) {
  struct Case {
    std::string typed;
    int exitCode;
    const char* mode;  // of the screen at the stop
  };
  const Case cases[] = {
      {"12abc", 106, "mode=text"},      {"1000", 202, "mode=graphics"},
      {"-1", 202, "mode=graphics"},     {"521", 202, "mode=graphics"},  // one beyond the deepest level
      {"70000", 202, "mode=graphics"},                                  // 4464 in 16 bits
      {"-32768", 202, "mode=graphics"},
  };
  for (const Case& c : cases) {
    const LevelRun run = TypeLevel(c.typed);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.typed;
    EXPECT_EQ(run.state.substr(0, std::string(c.mode).size()), c.mode) << c.typed;
    if (c.exitCode == 202) {
      EXPECT_TRUE(OnlyTheErrorMessage(run.picture)) << c.typed << ": nothing drawn";
    }
  }
}

TEST(SierpinskiTriangle, DrawsTheDeepestLevel) {
  const LevelRun run = TypeLevel("520");
  EXPECT_EQ(run.exitCode, 0);
  int lit = 0;
  for (const auto& [index, count] : ColourCounts(run.picture)) lit += count;
  EXPECT_EQ(lit, 7709);
}

std::int16_t subdivideLevel;

TEST(SubdivideTriangle, ChecksTheDepthBeforeDescending) {
  for (const std::int16_t level : {std::int16_t{-1}, std::int16_t{kDeepestTriangleLevel + 1}, std::int16_t{32767}}) {
    subdivideLevel = level;
    EXPECT_EQ(test::RunHeadless("",
                                [] {
                                  OpenGraphicsScreen();
                                  SubdivideTriangle(160, 0, -80, 87, -80, -87, subdivideLevel);
                                }),
              202)
        << level;
    EXPECT_TRUE(OnlyTheErrorMessage(Screen(platform::video.vga, platform::video.vga + platform::kVgaBytes)));
  }
}

// Once S has run, every later text screen is yellow on blue.
TEST(SierpinskiProgram, MainMenuComesBackYellowOnBlue) {
  test::TempDir dir;
  const test::ProcessResult run = test::RunMorveth(
      {"--headless", "--keys", " <snap before>s1<Enter>q<snap menu>x", "--snapshots", dir.path().string()}, dir.path());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(test::ReadFile(dir / "before.attr"), std::string(2000, '\x1E'));
  EXPECT_EQ(test::ReadFile(dir / "menu.attr"), std::string(2000, '\x1E'));
  EXPECT_EQ(test::SnapshotRows(dir.path(), "menu")[3].substr(0, 12), "     MORVETH");
  EXPECT_EQ(test::ReadFile(dir / "exit.attr"), std::string(2000, '\x1E'));
}

}  // namespace
