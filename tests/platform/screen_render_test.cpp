// The renderer every backend shows the screen with: the text colours as the VGA shows them,
// and the parts of a text cell that are easy to get wrong.
#include "platform/render/screen_render.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using platform::kCellHeight;
using platform::kCellWidth;

TEST(ScreenRender, TextColoursAreTheVgasDisplayColours) {
  constexpr std::uint32_t kExpected[16] = {0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA,
                                           0xFFAA5500, 0xFFAAAAAA, 0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF,
                                           0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(platform::TextColour(i), kExpected[i]) << "colour " << i;
}

TEST(ScreenRender, DacLevelsSpreadOverTheWholeByte) {
  EXPECT_EQ(platform::DacLevelToByte(0), 0);
  EXPECT_EQ(platform::DacLevelToByte(21), 85);
  EXPECT_EQ(platform::DacLevelToByte(63), 255);
  EXPECT_EQ(platform::DacLevelToByte(64 + 63), 255);  // only the low six bits count
}

// One cell drawn alone: which of its 9x16 pixels show the foreground.
std::vector<bool> Foreground(std::uint8_t character, std::uint8_t attribute, bool shown, bool cursor) {
  std::vector<std::uint32_t> pixels(kCellWidth * kCellHeight, 0);
  platform::DrawTextCell(pixels.data(), kCellWidth, 0, 0, character, attribute, shown, cursor);
  std::vector<bool> on;
  for (const std::uint32_t p : pixels) on.push_back(p == platform::TextColour(attribute & 15));
  return on;
}

int Count(const std::vector<bool>& on, int fromColumn, int toColumn) {
  int n = 0;
  for (int y = 0; y < kCellHeight; ++y)
    for (int x = fromColumn; x <= toColumn; ++x) n += on[y * kCellWidth + x];
  return n;
}

TEST(ScreenRender, LineGraphicsRepeatTheirLastColumnIntoTheNinth) {
  const auto horizontal = Foreground(0xC4, 0x07, true, false);  // a horizontal line: joins its neighbours
  EXPECT_GT(Count(horizontal, 8, 8), 0);
  EXPECT_EQ(Count(horizontal, 8, 8), Count(horizontal, 7, 7));
  const auto block = Foreground(0xDB, 0x07, true, false);  // the full block is one too
  EXPECT_EQ(Count(block, 8, 8), kCellHeight);
  const auto shade = Foreground(0xB1, 0x07, true, false);  // a shade is not: column 9 stays background
  EXPECT_EQ(Count(shade, 8, 8), 0);
}

TEST(ScreenRender, AHiddenCharacterShowsOnlyTheCursor) {
  EXPECT_EQ(Count(Foreground('A', 0x87, false, false), 0, 8), 0);
  const auto cursor = Foreground('A', 0x87, false, true);
  EXPECT_EQ(Count(cursor, 0, 8), 2 * kCellWidth);  // scan lines 13 and 14, all nine columns
  for (int x = 0; x < kCellWidth; ++x) EXPECT_TRUE(cursor[13 * kCellWidth + x] && cursor[14 * kCellWidth + x]);
}

TEST(ScreenRender, TheBackgroundHasNoBrightColours) {
  std::vector<std::uint32_t> pixels(kCellWidth * kCellHeight, 0);
  platform::DrawTextCell(pixels.data(), kCellWidth, 0, 0, ' ', 0xF0, true, false);  // blink bit, background 7
  EXPECT_EQ(pixels[0], platform::TextColour(7));
}

// The screen as palette numbers, as the snapshot files are written, shows the same pixels as
// the 32-bit picture the window and the screenshots draw, in every mode and blink phase.
TEST(ScreenRender, ThePaletteNumbersShowTheSamePixels) {
  std::mt19937 random(9);
  platform::ResetVideoHardware();
  for (auto& b : platform::video.text) platform::PokeByte(b, static_cast<std::uint8_t>(random()));
  platform::video.cursorColumn = 79;
  platform::video.cursorRow = 24;
  for (int mode = 0; mode < 2; ++mode) {
    for (const bool blink : {true, false}) {
      for (const bool cursor : {true, false}) {
        const platform::ScreenImage image = platform::RenderScreen(blink, cursor);
        const platform::IndexedScreen indexed(blink, cursor);
        ASSERT_EQ(indexed.Width(), image.width);
        ASSERT_EQ(indexed.Height(), image.height);
        EXPECT_EQ(indexed.PixelAspect(), image.pixelAspect);
        std::vector<std::uint8_t> row(image.width);
        for (int y = 0; y < image.height; ++y) {
          indexed.Row(y, row.data());
          for (int x = 0; x < image.width; ++x) {
            ASSERT_EQ(indexed.Palette()[row[x]], image.pixels[y * image.width + x])
                << "mode " << mode << ", " << x << "," << y;
          }
        }
      }
    }
    platform::SetVideoMode(platform::VideoMode::Graphics);
    for (auto& b : platform::video.vga) platform::PokeByte(b, static_cast<std::uint8_t>(random()));
    std::uint8_t dac[platform::kDacBytes];
    for (auto& level : dac) level = static_cast<std::uint8_t>(random());
    platform::SetDacRegisters(dac);
  }
  platform::ResetVideoHardware();
}

}  // namespace

// A row told to repeat the one above without drawing it is that row again, and a text screen
// of blank lines is told so almost everywhere, in every blink phase and with the cursor drawn.
TEST(ScreenRender, RowsToldToRepeatDo) {
  std::mt19937 random(3);
  for (const int filled : {0, 7, 2000}) {
    platform::ResetVideoHardware();
    for (int cell = 0; cell < filled; ++cell) {
      platform::PokeByte(platform::video.text[2 * cell], static_cast<std::uint8_t>(random()));
      platform::PokeByte(platform::video.text[2 * cell + 1], static_cast<std::uint8_t>(random()));
    }
    platform::video.cursorColumn = 3;
    platform::video.cursorRow = 0;
    for (const bool blink : {true, false}) {
      for (const bool cursor : {true, false}) {
        const platform::IndexedScreen indexed(blink, cursor);
        std::vector<std::uint8_t> row(indexed.Width()), above(indexed.Width());
        int repeats = 0;
        for (int y = 0; y < indexed.Height(); ++y) {
          indexed.Row(y, row.data());
          if (indexed.RepeatsRowAbove(y)) {
            ++repeats;
            ASSERT_EQ(row, above) << filled << " cells, row " << y << (cursor ? ", cursor" : "");
          }
          row.swap(above);
        }
        // A blank screen: every row repeats the one above but the first line of each text row and
        // the two where the cursor starts and ends.
        if (filled == 0) {
          EXPECT_EQ(repeats, indexed.Height() - platform::kTextRows - (cursor ? 2 : 0));
        }
      }
    }
  }
  platform::ResetVideoHardware();
}
