// How the screen's pixels become the window's, without a window: the changed part alone made
// again, and the sharp way's promise at the window sizes people use: every screen pixel the
// same size, an edge blended over at most one window pixel.
#include "platform/render/scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "platform/render/screen_picture.h"
#include "platform/render/screen_render.h"

namespace {

using platform::AxisTaps;
using platform::Blend;
using platform::Rect;
using platform::Scaler;
using platform::ScalerKind;
using platform::ScreenRect;
using platform::Tap;

std::vector<std::uint32_t> RandomPicture(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint32_t> picture(static_cast<std::size_t>(width) * height);
  for (auto& p : picture) p = 0xFF000000u | (random() & 0xFFFFFFu);
  return picture;
}

class ScalerKinds : public testing::TestWithParam<ScalerKind> {};

TEST_P(ScalerKinds, ScalingThePartsThatChangedGivesTheWholePicture) {
  constexpr int kWidth = 320, kHeight = 200, kOutW = 1013, kOutH = 777;
  const std::vector<std::uint32_t> picture = RandomPicture(kWidth, kHeight, 7);
  const Rect place = ScreenRect(kOutW, kOutH, true);
  Scaler whole;
  whole.Configure(GetParam(), kWidth, kHeight, place);
  std::vector<std::uint32_t> expected(kOutW * kOutH, 0);
  EXPECT_EQ(whole.Scale(picture.data(), {0, 0, kWidth, kHeight}, expected.data(), kOutW), place);

  // Strips and odd rectangles that together cover the picture, in any order.
  Scaler parts;
  parts.Configure(GetParam(), kWidth, kHeight, place);
  std::vector<std::uint32_t> out(kOutW * kOutH, 0);
  const Rect pieces[] = {{0, 0, 320, 37}, {0, 37, 100, 163}, {100, 37, 1, 1}, {100, 38, 220, 162}, {101, 37, 219, 1}};
  for (const Rect& piece : pieces) {
    const Rect written = parts.Scale(picture.data(), piece, out.data(), kOutW);
    EXPECT_GE(written.x, place.x);
    EXPECT_LE(written.x + written.w, place.x + place.w);
  }
  EXPECT_EQ(out, expected);
}

// A changed cell is made again with the window pixels that show it (for the sharp way, the
// blended pixels at its edges too), and nothing else is touched.
TEST_P(ScalerKinds, WritesOnlyTheOutputOfTheChangedPixels) {
  constexpr int kWidth = 720, kHeight = 400, kOutW = 960, kOutH = 720;
  std::vector<std::uint32_t> picture(kWidth * kHeight, 0xFF000000u);
  const Rect place{0, 0, kOutW, kOutH};
  Scaler scaler;
  scaler.Configure(GetParam(), kWidth, kHeight, place);
  std::vector<std::uint32_t> before(kOutW * kOutH, 0xFF000000u);
  std::vector<std::uint32_t> out = before;
  const Rect cell{90, 48, 9, 16};
  for (int y = cell.y; y < cell.y + cell.h; ++y) std::fill_n(&picture[y * kWidth + cell.x], cell.w, 0xFFFF00FFu);
  const Rect written = scaler.Scale(picture.data(), cell, out.data(), kOutW);
  if (GetParam() == ScalerKind::Nearest) {
    EXPECT_EQ(written, (Rect{120, 87, 12, 29}));  // columns 90..98 and rows 48..63, times 4/3 and 1.8
    EXPECT_EQ(std::count(out.begin(), out.end(), 0xFFFF00FFu), 12 * 29);
  } else {
    // 9 x 4/3 and 16 x 1.8 window pixels, give or take the blended ones at the edges.
    EXPECT_GE(written.w, 12);
    EXPECT_LE(written.w, 14);
    EXPECT_GE(written.h, 28);
    EXPECT_LE(written.h, 31);
  }
  for (int y = 0; y < kOutH; ++y) {
    for (int x = 0; x < kOutW; ++x) {
      const bool inside = x >= written.x && x < written.x + written.w && y >= written.y && y < written.y + written.h;
      if (!inside) {
        ASSERT_EQ(out[y * kOutW + x], before[y * kOutW + x]) << x << "," << y;
      }
    }
  }
}

// The rows an X server repeats itself: put where they are named, they make the same window as
// scaling straight into it, whole or in parts, larger or smaller than the screen.
TEST_P(ScalerKinds, DistinctRowsRepeatedMakeTheSameWindow) {
  for (const auto& [outW, outH] : {std::pair{1013, 777}, {3840, 2160}, {300, 200}, {960, 720}}) {
    for (const auto& [width, height] : {std::pair{320, 200}, {720, 400}}) {
      SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " in " + std::to_string(outW) + "x" +
                   std::to_string(outH));
      const std::vector<std::uint32_t> picture = RandomPicture(width, height, 8);
      const Rect place = ScreenRect(outW, outH, true);
      Scaler direct, distinct;
      direct.Configure(GetParam(), width, height, place);
      distinct.Configure(GetParam(), width, height, place);
      std::vector<std::uint32_t> expected(static_cast<std::size_t>(outW) * outH, 0), out = expected;
      std::vector<std::uint32_t> rows(static_cast<std::size_t>(place.w) * Scaler::DistinctRowsAtMost(height));
      std::vector<int> rowOf;
      for (const Rect& piece : {Rect{0, 0, width, height}, Rect{3, 17, 40, 1}, Rect{width - 1, height - 5, 1, 5}}) {
        direct.Scale(picture.data(), piece, expected.data(), outW);
        const Rect written = distinct.ScaleDistinctRows(picture.data(), piece, rows.data(), place.w, rowOf);
        ASSERT_EQ(rowOf.size(), static_cast<std::size_t>(written.h));
        for (int i = 0; i < written.h; ++i) {
          ASSERT_LT(rowOf[i], Scaler::DistinctRowsAtMost(height));
          std::copy_n(&rows[static_cast<std::size_t>(rowOf[i]) * place.w + (written.x - place.x)], written.w,
                      &out[static_cast<std::size_t>(written.y + i) * outW + written.x]);
        }
        ASSERT_EQ(out, expected);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ScalerKinds, testing::Values(ScalerKind::Nearest, ScalerKind::Sharp),
                         [](const testing::TestParamInfo<ScalerKind>& info) {
                           return info.param == ScalerKind::Nearest ? std::string("Nearest") : std::string("Sharp");
                         });

TEST(Blend, MixesEachChannel) {
  EXPECT_EQ(Blend(0xFF102030u, 0xFFF0E0D0u, 0), 0xFF102030u);
  EXPECT_EQ(Blend(0xFF102030u, 0xFFF0E0D0u, 256), 0xFFF0E0D0u);
  EXPECT_EQ(Blend(0xFF000000u, 0xFFFFFFFFu, 128), 0xFF808080u);
  EXPECT_EQ(Blend(0xFFFF0000u, 0xFF0000FFu, 64), 0xFFBF0040u);
}

// The sharp way is its taps: each window pixel the screen pixels they name, blended across and
// then down.
TEST(SharpScaling, BlendsTheTapsAcrossThenDown) {
  constexpr int kWidth = 720, kHeight = 400, kOutW = 1000, kOutH = 700;
  const std::vector<std::uint32_t> picture = RandomPicture(kWidth, kHeight, 4);
  const Rect place{0, 0, kOutW, kOutH};
  Scaler scaler;
  scaler.Configure(ScalerKind::Sharp, kWidth, kHeight, place);
  std::vector<std::uint32_t> out(kOutW * kOutH);
  scaler.Scale(picture.data(), {0, 0, kWidth, kHeight}, out.data(), kOutW);
  const std::vector<Tap> across = AxisTaps(ScalerKind::Sharp, kWidth, kOutW);
  const std::vector<Tap> down = AxisTaps(ScalerKind::Sharp, kHeight, kOutH);
  auto at = [&](int x, int y) { return picture[static_cast<std::size_t>(y) * kWidth + x]; };
  for (int y = 0; y < kOutH; ++y) {
    for (int x = 0; x < kOutW; ++x) {
      const Tap& a = across[x];
      const Tap& d = down[y];
      const std::uint32_t top = Blend(at(a.first, d.first), at(a.second, d.first), a.weight);
      const std::uint32_t bottom = Blend(at(a.first, d.second), at(a.second, d.second), a.weight);
      ASSERT_EQ(out[y * kOutW + x], Blend(top, bottom, d.weight)) << x << "," << y;
    }
  }
}

// Where a whole multiple fills the place, the sharp way is plain repetition: a picture at 5 x 6
// in 1600x1200, or 9 across in 2880.
TEST(SharpTaps, AreRepetitionWhereAWholeMultipleFits) {
  for (const auto& [source, output] : {std::pair{320, 1600}, {200, 1200}, {320, 2880}, {400, 1200}, {720, 1440}}) {
    const std::vector<Tap> taps = AxisTaps(ScalerKind::Sharp, source, output);
    ASSERT_EQ(taps.size(), static_cast<std::size_t>(output));
    for (int i = 0; i < output; ++i) {
      const int s = i / (output / source);
      ASSERT_EQ(taps[i], (Tap{s, s, 0})) << source << " to " << output << ", window pixel " << i;
    }
  }
}

// What one axis of the sharp way does with each screen pixel: the window pixels that show it
// alone, and its share of the blended ones.
struct AxisShares {
  std::vector<int> pure;
  std::vector<double> size;
  int widestEdge = 0;  // most blended window pixels between two screen pixels
};

AxisShares Shares(const std::vector<Tap>& taps, int sourceSize) {
  AxisShares shares{std::vector<int>(sourceSize), std::vector<double>(sourceSize), 0};
  std::vector<int> blended(sourceSize);  // between screen pixel s and s + 1
  for (const Tap& t : taps) {
    if (t.weight == 0) {
      ++shares.pure[t.first];
      shares.size[t.first] += 1;
      continue;
    }
    EXPECT_EQ(t.second, t.first + 1);
    shares.size[t.first] += (256 - t.weight) / 256.0;
    shares.size[t.second] += t.weight / 256.0;
    shares.widestEdge = std::max(shares.widestEdge, ++blended[t.first]);
  }
  return shares;
}

struct EvenCase {
  const char* name;
  int windowWidth, windowHeight;
  bool keepAspect;
};

void PrintTo(const EvenCase& c, std::ostream* os) { *os << c.windowWidth << "x" << c.windowHeight; }

class SharpEvenness : public testing::TestWithParam<EvenCase> {};

TEST_P(SharpEvenness, EveryScreenPixelGetsTheSameSizeAndEdgesOneBlendedPixel) {
  const EvenCase& c = GetParam();
  const Rect place = ScreenRect(c.windowWidth, c.windowHeight, c.keepAspect);
  for (const auto& [width, height] : {std::pair{platform::kTextPixelWidth, platform::kTextPixelHeight},
                                      {platform::kVgaWidth, platform::kVgaHeight}}) {
    for (const auto& [source, output] : {std::pair{width, place.w}, {height, place.h}}) {
      SCOPED_TRACE(std::to_string(source) + " screen pixels in " + std::to_string(output) + " window pixels");
      const AxisShares shares = Shares(AxisTaps(ScalerKind::Sharp, source, output), source);
      const double each = double(output) / source;
      EXPECT_LE(shares.widestEdge, 1);
      for (int s = 0; s < source; ++s) {
        ASSERT_NEAR(shares.size[s], each, 0.51) << "screen pixel " << s;
        if (s > 0) {
          ASSERT_LE(std::abs(shares.pure[s] - shares.pure[s - 1]), 1) << "screen pixel " << s;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, SharpEvenness,
                         testing::Values(EvenCase{"Default960x720", 960, 720, true},
                                         EvenCase{"FullHd", 1920, 1080, true}, EvenCase{"Qhd", 2560, 1440, true},
                                         EvenCase{"Odd3000x2000", 3000, 2000, true},
                                         EvenCase{"FullScreen4k", 3840, 2160, true}, EvenCase{"Scale2", 640, 480, true},
                                         EvenCase{"Scale3", 960, 720, true}, EvenCase{"SquarePixels", 960, 600, false},
                                         EvenCase{"SquarePixels4k", 3840, 2160, false}),
                         [](const testing::TestParamInfo<EvenCase>& info) { return std::string(info.param.name); });

}  // namespace
