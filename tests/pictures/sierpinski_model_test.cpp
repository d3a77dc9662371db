// SubdivideTriangle against the plain recursion: every byte of video memory and
// the colour left in TriangleColour, for the program's triangle at levels 0 to 20 and for
// corner triples of every kind (on and off the screen, in one 2x2 box, near the bounds where
// 16-bit sums wrap, and anywhere at all), on a screen that already holds a picture.
//
// The deep levels of the plain recursion take seconds to minutes (3^20 outlines), so their
// pictures are kept in the build folder, under a name that changes whenever the recursion's
// results at the shallow levels do.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "graphics/graphics_screen.h"
#include "pictures/sierpinski.h"
#include "platform/machine/platform.h"
#include "support/test_support.h"

namespace {

// The model: the recursion as described, with the line rule and PlotPixel's clipping written
// out again here, drawing into a screen of its own. It is left out of the sanitizers' checks
// (it touches nothing but that screen), so the deep levels cost the same in every build.
struct Model {
  std::uint8_t screen[platform::kVgaBytes];
  std::uint16_t colour;
  std::int16_t centreX, centreY;
};
Model model;

#define MODEL_SPEED [[gnu::no_sanitize("address", "undefined"), gnu::hot]]
#define MODEL_INLINE [[gnu::no_sanitize("address", "undefined"), gnu::always_inline]] inline

MODEL_INLINE std::int16_t Wrap16(int v) { return static_cast<std::int16_t>(v); }
MODEL_INLINE std::int16_t Mid(std::int16_t p, std::int16_t q) { return static_cast<std::int16_t>(Wrap16(p + q) / 2); }

MODEL_INLINE void ModelPlot(std::int16_t x, std::int16_t y, std::uint8_t colour) {
  const auto ux = static_cast<std::uint16_t>(x), uy = static_cast<std::uint16_t>(y);
  if (ux <= 319 && uy <= 199) model.screen[uy * 320 + ux] = colour;
}

MODEL_INLINE void ModelLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::uint8_t colour) {
  if (x1 == x2 && y1 == y2) {  // what the rule below does for one point, without its branches
    ModelPlot(x1, y1, colour);
    return;
  }
  std::int16_t dx = Wrap16(x2 - x1), dy = Wrap16(y2 - y1);
  const std::int16_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  dx = dx < 0 ? Wrap16(-dx) : dx;
  dy = dy < 0 ? Wrap16(-dy) : dy;
  if (dy < dx) {
    std::int16_t err = static_cast<std::int16_t>(dx / 2);
    while (x1 != x2) {
      ModelPlot(x1, y1, colour);
      err = Wrap16(err + dy);
      if (err > dx) {
        err = Wrap16(err - dx);
        y1 = Wrap16(y1 + sy);
      }
      x1 = Wrap16(x1 + sx);
    }
  } else {
    std::int16_t err = static_cast<std::int16_t>(dy / 2);
    while (y1 != y2) {
      ModelPlot(x1, y1, colour);
      err = Wrap16(err + dx);
      if (err > dy) {
        err = Wrap16(err - dy);
        x1 = Wrap16(x1 + sx);
      }
      y1 = Wrap16(y1 + sy);
    }
  }
  ModelPlot(x1, y1, colour);
}

MODEL_INLINE void ModelOutline(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t x3,
                               std::int16_t y3) {
  const auto colour = static_cast<std::uint8_t>(model.colour);
  const std::int16_t ax = Wrap16(model.centreX + x1), ay = Wrap16(model.centreY - y1);
  const std::int16_t bx = Wrap16(model.centreX + x2), by = Wrap16(model.centreY - y2);
  const std::int16_t cx = Wrap16(model.centreX + x3), cy = Wrap16(model.centreY - y3);
  ModelLine(ax, ay, bx, by, colour);
  ModelLine(bx, by, cx, cy, colour);
  ModelLine(cx, cy, ax, ay, colour);
}

// Level 1 draws its three outlines in place: the same as three calls, at a third of the cost.
MODEL_SPEED void PlainSubdivide(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t x3,
                                std::int16_t y3, int level) {
  if (level == 0) {
    ModelOutline(x1, y1, x2, y2, x3, y3);
    return;
  }
  if (level == 1) {
    ModelOutline(x1, y1, Mid(x1, x2), Mid(y1, y2), Mid(x1, x3), Mid(y1, y3));
    ModelOutline(x2, y2, Mid(x2, x3), Mid(y2, y3), Mid(x2, x1), Mid(y2, y1));
    ModelOutline(x3, y3, Mid(x3, x1), Mid(y3, y1), Mid(x3, x2), Mid(y3, y2));
  } else {
    PlainSubdivide(x1, y1, Mid(x1, x2), Mid(y1, y2), Mid(x1, x3), Mid(y1, y3), level - 1);
    PlainSubdivide(x2, y2, Mid(x2, x3), Mid(y2, y3), Mid(x2, x1), Mid(y2, y1), level - 1);
    PlainSubdivide(x3, y3, Mid(x3, x1), Mid(y3, y1), Mid(x3, x2), Mid(y3, y2), level - 1);
  }
  model.colour = static_cast<std::uint16_t>(level * 36 + 35);
}

struct Job {
  std::int16_t x1, y1, x2, y2, x3, y3;
  int level;
  std::int16_t centreX = 160, centreY = 100;
  std::uint16_t colour = 155;  // TriangleColour on entry
};

struct Outcome {
  std::vector<std::uint8_t> screen;
  std::uint16_t colour = 0;
  bool operator==(const Outcome&) const = default;
};

void SetScreen(const std::vector<std::uint8_t>& before) {
  OpenGraphicsScreen();
  for (int i = 0; i < platform::kVgaBytes; ++i) platform::video.vga[i] = before[i];
}

Outcome ScreenAndColour(std::uint16_t colour) {
  return {std::vector<std::uint8_t>(platform::video.vga, platform::video.vga + platform::kVgaBytes), colour};
}

Outcome Plain(const Job& j, const std::vector<std::uint8_t>& before) {
  std::copy(before.begin(), before.end(), model.screen);
  model.colour = j.colour;
  model.centreX = j.centreX;
  model.centreY = j.centreY;
  PlainSubdivide(j.x1, j.y1, j.x2, j.y2, j.x3, j.y3, j.level);
  return {std::vector<std::uint8_t>(model.screen, model.screen + platform::kVgaBytes), model.colour};
}

Outcome Drawn(const Job& j, const std::vector<std::uint8_t>& before) {
  SetScreen(before);
  TriangleColour = j.colour;
  TriangleCentreX = j.centreX;
  TriangleCentreY = j.centreY;
  SubdivideTriangle(j.x1, j.y1, j.x2, j.y2, j.x3, j.y3, static_cast<std::int16_t>(j.level));
  return ScreenAndColour(TriangleColour);
}

// The first differing pixel, for the failure message.
std::string Difference(const Outcome& got, const Outcome& want) {
  if (got.colour != want.colour)
    return "TriangleColour " + std::to_string(got.colour) + ", not " + std::to_string(want.colour);
  for (int i = 0; i < platform::kVgaBytes; ++i) {
    if (got.screen[i] != want.screen[i]) {
      return "pixel (" + std::to_string(i % 320) + ", " + std::to_string(i / 320) + ") is " +
             std::to_string(got.screen[i]) + ", not " + std::to_string(want.screen[i]);
    }
  }
  return "same";
}

std::string Describe(const Job& j) {
  char text[160];
  std::snprintf(text, sizeof text, "(%d,%d) (%d,%d) (%d,%d) level %d, centre (%d,%d), colour %u", j.x1, j.y1, j.x2,
                j.y2, j.x3, j.y3, j.level, j.centreX, j.centreY, j.colour);
  return text;
}

const std::vector<std::uint8_t> kBlack(platform::kVgaBytes, 0);

// --- The program's triangle, levels 0 to 20 ---

constexpr Job kProgramsTriangle{160, 0, -80, 87, -80, -87, 0};
constexpr int kCachedFrom = 13;  // levels below are quick enough to draw every time

Job AtLevel(int level) {
  Job j = kProgramsTriangle;
  j.level = level;
  return j;
}

// Changes with the recursion's results (and so with the line rule) at the shallow levels.
std::string ModelFingerprint() {
  static const std::string fingerprint = [] {
    std::uint64_t h = 14695981039346656037u;
    for (int level = 0; level < kCachedFrom; ++level) {
      const Outcome o = Plain(AtLevel(level), kBlack);
      for (std::uint8_t b : o.screen) h = (h ^ b) * 1099511628211u;
      h = (h ^ o.colour) * 1099511628211u;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return std::string(text);
  }();
  return fingerprint;
}

Outcome PlainAtLevel(int level) {
  if (level < kCachedFrom) return Plain(AtLevel(level), kBlack);
  const std::filesystem::path folder = MORVETH_TEST_CACHE_DIR;
  const std::filesystem::path file =
      folder / ("sierpinski-level-" + std::to_string(level) + "-" + ModelFingerprint() + ".bin");
  {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() == platform::kVgaBytes + 2u) {
      Outcome o{std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + platform::kVgaBytes), 0};
      o.colour = static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[platform::kVgaBytes]) |
                                            static_cast<std::uint8_t>(bytes[platform::kVgaBytes + 1]) << 8);
      return o;
    }
  }
  const Outcome o = Plain(AtLevel(level), kBlack);
  std::filesystem::create_directories(folder);
  // Whole or absent, also when two test processes draw the same level at once.
  const std::filesystem::path part = file.string() + ".part" + std::to_string(::getpid());
  {
    std::ofstream out(part, std::ios::binary);
    out.write(reinterpret_cast<const char*>(o.screen.data()), static_cast<std::streamsize>(o.screen.size()));
    const char colour[2] = {static_cast<char>(o.colour & 0xFF), static_cast<char>(o.colour >> 8)};
    out.write(colour, 2);
  }
  std::filesystem::rename(part, file);
  return o;
}

class ProgramsTriangle : public testing::TestWithParam<int> {};

TEST_P(ProgramsTriangle, SameAsThePlainRecursion) {
  const int level = GetParam();
  const Outcome want = PlainAtLevel(level);
  const Outcome got = Drawn(AtLevel(level), kBlack);
  EXPECT_TRUE(got == want) << "level " << level << ": " << Difference(got, want);
}

INSTANTIATE_TEST_SUITE_P(Levels, ProgramsTriangle, testing::Range(0, 21),
                         [](const testing::TestParamInfo<int>& info) { return "Level" + std::to_string(info.param); });

// From level 9 on the picture lights the same pixels; only their colours change.
TEST(ProgramsTriangle, DeepLevelsLightWhatLevel20Lights) {
  const Outcome level20 = Drawn(AtLevel(20), kBlack);
  for (const int level : {21, 64, 255, 256, 519, int{kDeepestTriangleLevel}}) {
    const Outcome deep = Drawn(AtLevel(level), kBlack);
    int lit = 0;
    for (int i = 0; i < platform::kVgaBytes; ++i) {
      ASSERT_EQ(deep.screen[i] != 0, level20.screen[i] != 0) << "level " << level << ", pixel " << i;
      lit += deep.screen[i] != 0;
    }
    EXPECT_EQ(lit, 7709) << level;
    EXPECT_EQ(deep.colour, static_cast<std::uint16_t>(level * 36 + 35));
  }
}

// --- Corner triples of every kind ---

struct Family {
  const char* name;
  int cases;
  int lowestLevel, highestLevel;
  // Draws one job of the family.
  Job (*make)(std::mt19937&, int level);
};

void PrintTo(const Family& f, std::ostream* os) { *os << f.name; }

int Uniform(std::mt19937& random, int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

std::int16_t Random16(std::mt19937& random, int low, int high) {
  return static_cast<std::int16_t>(Uniform(random, low, high));
}

Job Corners(std::mt19937& random, int level, int low, int high) {
  return {Random16(random, low, high),
          Random16(random, low, high),
          Random16(random, low, high),
          Random16(random, low, high),
          Random16(random, low, high),
          Random16(random, low, high),
          level};
}

// Corners within `size` of a random point in [low, high].
Job Near(std::mt19937& random, int level, int low, int high, int size) {
  const int x = Uniform(random, low, high), y = Uniform(random, low, high);
  auto near = [&](int v) { return static_cast<std::int16_t>(v + Uniform(random, 0, size)); };
  return {near(x), near(y), near(x), near(y), near(x), near(y), level};
}

// A colour on entry and a centre that are not the program's, now and then.
Job Varied(std::mt19937& random, Job j) {
  if (Uniform(random, 0, 2) == 0) j.colour = static_cast<std::uint16_t>(Uniform(random, 0, 65535));
  if (Uniform(random, 0, 3) == 0) {
    j.centreX = Random16(random, -400, 700);
    j.centreY = Random16(random, -400, 500);
  }
  return j;
}

const std::vector<Family> kFamilies = {
    {"AcrossTheScreen", 60, 0, 9, [](std::mt19937& r, int level) { return Varied(r, Corners(r, level, -260, 260)); }},
    {"Small", 60, 0, 13, [](std::mt19937& r, int level) { return Varied(r, Near(r, level, -200, 200, 12)); }},
    {"InOneBox", 120, 0, 14, [](std::mt19937& r, int level) { return Varied(r, Near(r, level, -170, 170, 1)); }},
    {"ThreeByThree", 60, 0, 14, [](std::mt19937& r, int level) { return Varied(r, Near(r, level, -170, 170, 2)); }},
    {"OnTheScreenEdges", 60, 0, 12,
     [](std::mt19937& r, int level) {
       // A small triangle on a random edge or corner of the screen.
       const int xs[] = {-160, 159, Uniform(r, -160, 159)}, ys[] = {-99, 100, Uniform(r, -99, 100)};
       const int x = xs[Uniform(r, 0, 2)] - 3, y = ys[Uniform(r, 0, 2)] - 3;
       auto near = [&](int v) { return static_cast<std::int16_t>(v + Uniform(r, 0, 6)); };
       return Job{near(x), near(y), near(x), near(y), near(x), near(y), level};
     }},
    {"NearWhereSumsWrap", 40, 0, 8,
     [](std::mt19937& r, int level) {
       // Corners about the bounds beyond which a 16-bit sum of two can wrap.
       const int bounds[] = {-16385, -16384, 16383, 16384};
       Job j = Near(r, level, 0, 0, 3);
       const int bx = bounds[Uniform(r, 0, 3)], by = bounds[Uniform(r, 0, 3)];
       for (std::int16_t* v : {&j.x1, &j.x2, &j.x3}) *v = static_cast<std::int16_t>(*v + bx - 1);
       for (std::int16_t* v : {&j.y1, &j.y2, &j.y3}) *v = static_cast<std::int16_t>(*v + by - 1);
       if (Uniform(r, 0, 1)) j.centreX = static_cast<std::int16_t>(-bx + Uniform(r, -2, 2));
       if (Uniform(r, 0, 1)) j.centreY = static_cast<std::int16_t>(by + Uniform(r, -2, 2));
       return j;
     }},
    {"Anywhere", 30, 0, 3, [](std::mt19937& r, int level) { return Varied(r, Corners(r, level, -32768, 32767)); }},
};

class CornerTriples : public testing::TestWithParam<Family> {};

TEST_P(CornerTriples, SameAsThePlainRecursion) {
  const Family& family = GetParam();
  std::mt19937 random(20261222);
  std::vector<std::uint8_t> before(platform::kVgaBytes);
  for (int i = 0; i < family.cases; ++i) {
    // A picture on the screen already: what the triangle does not light must stay.
    for (std::uint8_t& b : before) b = static_cast<std::uint8_t>(Uniform(random, 0, 255));
    const Job job = family.make(random, family.lowestLevel + i % (family.highestLevel - family.lowestLevel + 1));
    const Outcome want = Plain(job, before);
    const Outcome got = Drawn(job, before);
    ASSERT_TRUE(got == want) << Describe(job) << ": " << Difference(got, want);
  }
}

INSTANTIATE_TEST_SUITE_P(Families, CornerTriples, testing::ValuesIn(kFamilies),
                         [](const testing::TestParamInfo<Family>& info) { return std::string(info.param.name); });

// Every kind of box triangle, each with its box on both sides of 0 on both axes.
TEST(BoxTriangles, EveryKindSameAsThePlainRecursion) {
  std::mt19937 random(7);
  std::vector<std::uint8_t> before(platform::kVgaBytes);
  for (std::uint8_t& b : before) b = static_cast<std::uint8_t>(Uniform(random, 0, 255));
  for (int corners = 0; corners < 64; ++corners) {
    for (const int boxX : {-1, 0, -37, 5}) {
      for (const int boxY : {-1, 0, 11, -60}) {
        Job j{};
        std::int16_t* xs[] = {&j.x1, &j.x2, &j.x3};
        std::int16_t* ys[] = {&j.y1, &j.y2, &j.y3};
        for (int i = 0; i < 3; ++i) {
          *xs[i] = static_cast<std::int16_t>(boxX + ((corners >> i) & 1));
          *ys[i] = static_cast<std::int16_t>(boxY + ((corners >> (3 + i)) & 1));
        }
        j.level = (corners + boxX + boxY) % 2 ? 7 : 8;
        j.colour = static_cast<std::uint16_t>(corners * 7);
        const Outcome want = Plain(j, before);
        const Outcome got = Drawn(j, before);
        ASSERT_TRUE(got == want) << Describe(j) << ": " << Difference(got, want);
      }
    }
  }
}

}  // namespace
