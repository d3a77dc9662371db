// What the window draws, without a window: the same pixels as the snapshot files, only the
// changed part made again, the blink's timing, where the picture goes and how it is scaled.
#include "platform/window/picture.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/backend.h"
#include "platform/screen_render.h"
#include "platform/window/presenter.h"

namespace {

using platform::PokeByte;
using platform::video;
using platform::window::BlinkAt;
using platform::window::NextBlinkChange;
using platform::window::Picture;
using platform::window::PictureRect;
using platform::window::Rect;
using platform::window::ScaleNearest;

// The picture's pixels against the snapshot renderer's, pixel by pixel.
void ExpectSameAsRenderScreen(const Picture& picture, bool blink, bool cursor) {
  const platform::ScreenImage image = platform::RenderScreen(blink, cursor);
  ASSERT_EQ(picture.Width(), image.width);
  ASSERT_EQ(picture.Height(), image.height);
  for (int i = 0; i < image.width * image.height; ++i) {
    ASSERT_EQ(picture.Pixels()[i], image.pixels[i]) << "pixel " << i % image.width << "," << i / image.width;
  }
}

class PictureTest : public testing::Test {
 protected:
  void SetUp() override { platform::ResetVideoHardware(); }
  void TearDown() override { platform::ResetVideoHardware(); }

  void FillTextRandomly() {
    for (auto& b : video.text) PokeByte(b, static_cast<std::uint8_t>(random()));
    video.cursorColumn = 17;
    video.cursorRow = 9;
  }
  std::mt19937 random{6};
};

TEST_F(PictureTest, TextIsDrawnAsTheSnapshotsDrawItInEveryBlinkPhase) {
  FillTextRandomly();
  Picture picture;
  Rect dirty;
  for (bool characters : {true, false}) {
    for (bool cursor : {true, false}) {
      picture.Update({characters, cursor}, dirty);
      ExpectSameAsRenderScreen(picture, characters, cursor);
    }
  }
}

TEST_F(PictureTest, GraphicsGoThroughTheDac) {
  platform::SetVideoMode(platform::VideoMode::Graphics);
  for (auto& b : video.vga) PokeByte(b, static_cast<std::uint8_t>(random()));
  std::uint8_t dac[platform::kDacBytes];
  for (auto& level : dac) level = static_cast<std::uint8_t>(random());
  platform::SetDacRegisters(dac);
  Picture picture;
  Rect dirty;
  ASSERT_TRUE(picture.Update({true, true}, dirty));
  EXPECT_EQ(dirty, (Rect{0, 0, 320, 200}));
  ExpectSameAsRenderScreen(picture, true, false);

  // A new palette changes every pixel, with no byte of video memory written.
  for (auto& level : dac) level = static_cast<std::uint8_t>(level + 1);
  platform::SetDacRegisters(dac);
  ASSERT_TRUE(picture.Update({true, true}, dirty));
  ExpectSameAsRenderScreen(picture, true, false);
}

TEST_F(PictureTest, OnlyWhatChangedIsMadeAgain) {
  Picture picture;
  Rect dirty;
  ASSERT_TRUE(picture.Update({true, false}, dirty));
  EXPECT_EQ(dirty, (Rect{0, 0, 720, 400}));  // the first picture is all new
  EXPECT_FALSE(picture.Update({true, false}, dirty));

  PokeByte(video.text[(3 * 80 + 10) * 2], 'A');  // a character at column 11, line 4
  ASSERT_TRUE(picture.Update({true, false}, dirty));
  EXPECT_EQ(dirty, (Rect{90, 48, 9, 16}));

  video.cursorColumn = 5;  // the cursor shows only in its own cell
  ASSERT_TRUE(picture.Update({true, true}, dirty));
  EXPECT_EQ(dirty, (Rect{45, 0, 9, 16}));
  ExpectSameAsRenderScreen(picture, true, true);

  platform::SetVideoMode(platform::VideoMode::Graphics);
  ASSERT_TRUE(picture.Update({true, true}, dirty));
  EXPECT_EQ(dirty, (Rect{0, 0, 320, 200}));
  PokeByte(video.vga[150 * 320 + 7], 9);
  ASSERT_TRUE(picture.Update({true, true}, dirty));
  EXPECT_EQ(dirty, (Rect{0, 150, 320, 1}));
}

TEST_F(PictureTest, BlinkingCharactersChangeOnlyWithTheirPhase) {
  PokeByte(video.text[1], 0x87);  // a blinking light grey character
  PokeByte(video.text[0], 'B');
  Picture picture;
  Rect dirty;
  picture.Update({true, false}, dirty);
  EXPECT_FALSE(picture.Update({true, false}, dirty));
  ASSERT_TRUE(picture.Update({false, false}, dirty));
  EXPECT_EQ(dirty, (Rect{0, 0, 9, 16}));
  ExpectSameAsRenderScreen(picture, false, false);
}

TEST(Blink, FollowsTheVgaFrameCounterAt70Hz) {
  // Frames of 1/70 s: the cursor turns every 8, characters every 16.
  EXPECT_TRUE(BlinkAt(0).cursor);
  EXPECT_TRUE(BlinkAt(114).cursor);   // frame 7
  EXPECT_FALSE(BlinkAt(115).cursor);  // frame 8
  EXPECT_TRUE(BlinkAt(228).characters);
  EXPECT_FALSE(BlinkAt(229).characters);  // frame 16
  EXPECT_TRUE(BlinkAt(458).characters);   // frame 32
  EXPECT_EQ(NextBlinkChange(0), 115u);
  EXPECT_EQ(NextBlinkChange(115), 229u);
  EXPECT_EQ(NextBlinkChange(228), 229u);
}

struct PlaceCase {
  int outputWidth, outputHeight, width, height;
  bool keepAspect;
  Rect expected;
};

class PlaceTable : public testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceTable, CentresThePicture) {
  const PlaceCase& c = GetParam();
  EXPECT_EQ(PictureRect(c.outputWidth, c.outputHeight, c.width, c.height, c.keepAspect), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Places, PlaceTable,
    testing::Values(
        // 4:3: the whole of a 4:3 window, black bars on a wider or taller one.
        PlaceCase{960, 720, 320, 200, true, {0, 0, 960, 720}},
        PlaceCase{960, 720, 720, 400, true, {0, 0, 960, 720}},
        PlaceCase{1920, 1080, 320, 200, true, {240, 0, 1440, 1080}},
        PlaceCase{800, 1000, 320, 200, true, {0, 200, 800, 600}},
        // Whole multiples across and down where a pair of them keeps 4:3: 5 x 6 for 320x200.
        PlaceCase{1700, 1300, 320, 200, true, {50, 50, 1600, 1200}},
        // Square pixels: the largest whole multiple, or shrunk when not even one fits.
        PlaceCase{1000, 700, 320, 200, false, {20, 50, 960, 600}},
        PlaceCase{1000, 700, 720, 400, false, {140, 150, 720, 400}},
        PlaceCase{360, 400, 720, 400, false, {0, 100, 360, 200}},
        PlaceCase{0, 400, 720, 400, false, {}}));

// Scaling by hand, the slow way: every output pixel from its own picture pixel.
std::vector<std::uint32_t> ScaleAll(const std::vector<std::uint32_t>& picture, int width, int height, int outW,
                                    int outH, const Rect& place) {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(outW) * outH, 0);
  for (int y = 0; y < place.h; ++y) {
    for (int x = 0; x < place.w; ++x) {
      out[(place.y + y) * outW + place.x + x] = picture[(y * height / place.h) * width + x * width / place.w];
    }
  }
  return out;
}

TEST(ScaleNearest, ScalingThePartsThatChangedGivesTheWholePicture) {
  constexpr int kWidth = 320, kHeight = 200, kOutW = 1013, kOutH = 777;
  std::mt19937 random(7);
  std::vector<std::uint32_t> picture(kWidth * kHeight);
  for (auto& p : picture) p = random();
  const Rect place = PictureRect(kOutW, kOutH, kWidth, kHeight, true);
  const std::vector<std::uint32_t> expected = ScaleAll(picture, kWidth, kHeight, kOutW, kOutH, place);

  // Strips and odd rectangles that together cover the picture, in any order.
  std::vector<std::uint32_t> out(kOutW * kOutH, 0);
  const Rect parts[] = {{0, 0, 320, 37}, {0, 37, 100, 163}, {100, 37, 1, 1}, {100, 38, 220, 162}, {101, 37, 219, 1}};
  for (const Rect& part : parts) {
    const Rect written = ScaleNearest(picture.data(), kWidth, kHeight, part, out.data(), kOutW, place);
    EXPECT_GE(written.x, place.x);
    EXPECT_LE(written.x + written.w, place.x + place.w);
  }
  EXPECT_EQ(out, expected);
}

TEST(ScaleNearest, WritesOnlyTheOutputOfTheChangedPixels) {
  std::vector<std::uint32_t> picture(720 * 400, 0x00FF00FF);
  std::vector<std::uint32_t> out(960 * 720, 0);
  const Rect place{0, 0, 960, 720};
  const Rect written = ScaleNearest(picture.data(), 720, 400, Rect{90, 48, 9, 16}, out.data(), 960, place);
  EXPECT_EQ(written, (Rect{120, 87, 12, 29}));  // columns 90..98 and rows 48..63, times 4/3 and 1.8
  EXPECT_EQ(std::count(out.begin(), out.end(), 0x00FF00FFu), 12 * 29);
}

}  // namespace
