// What the window draws, without a window: the same pixels as the snapshot files, only the
// changed part made again, the blink's timing and where the screen goes.
#include "platform/render/screen_picture.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/machine/backend.h"
#include "platform/render/screen_render.h"

namespace {

using platform::BlinkAt;
using platform::NextBlinkChange;
using platform::PokeByte;
using platform::Rect;
using platform::ScreenPicture;
using platform::ScreenRect;
using platform::video;

// The picture's pixels against the snapshot renderer's, pixel by pixel.
void ExpectSameAsRenderScreen(const ScreenPicture& picture, bool blink, bool cursor) {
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
  ScreenPicture picture;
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
  ScreenPicture picture;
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
  ScreenPicture picture;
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
  ScreenPicture picture;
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
  int outputWidth, outputHeight;
  bool keepAspect;
  Rect expected;
};

class PlaceTable : public testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceTable, CentresTheLargestRectangleOfTheMonitorsShape) {
  const PlaceCase& c = GetParam();
  EXPECT_EQ(ScreenRect(c.outputWidth, c.outputHeight, c.keepAspect), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Places, PlaceTable,
    testing::Values(
        // 4:3: the whole of a 4:3 window, black bars on a wider or taller one, at any size.
        PlaceCase{960, 720, true, {0, 0, 960, 720}}, PlaceCase{1920, 1080, true, {240, 0, 1440, 1080}},
        PlaceCase{800, 1000, true, {0, 200, 800, 600}}, PlaceCase{1700, 1300, true, {0, 12, 1700, 1275}},
        PlaceCase{2560, 1440, true, {320, 0, 1920, 1440}}, PlaceCase{3000, 2000, true, {166, 0, 2667, 2000}},
        PlaceCase{3840, 2160, true, {480, 0, 2880, 2160}}, PlaceCase{1600, 1200, true, {0, 0, 1600, 1200}},
        // Square pixels for the graphics screen: 16:10, the text screen in the same place.
        PlaceCase{1000, 700, false, {0, 37, 1000, 625}}, PlaceCase{960, 600, false, {0, 0, 960, 600}},
        PlaceCase{360, 400, false, {0, 87, 360, 225}},
        // Degenerate windows.
        PlaceCase{0, 400, false, {}}, PlaceCase{1, 1, true, {0, 0, 1, 1}}));

}  // namespace
