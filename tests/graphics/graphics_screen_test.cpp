#include "graphics/graphics_screen.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include "palette/palette_table.h"
#include "platform/machine/backend.h"
#include "platform/machine/platform.h"

namespace {

int CountNonZero() {
  int n = 0;
  for (std::uint8_t b : platform::video.vga) n += b != 0;
  return n;
}

class GraphicsScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetVideoHardware();
    OpenGraphicsScreen();
  }
};

TEST_F(GraphicsScreenTest, OpensBlackWithTheRampPaletteWhateverCameBefore) {
  // Dirties the pixels, the palette table and the DAC, so the checks below cannot pass on what
  // SetUp left behind.
  for (auto& b : platform::video.vga) b = 0x5A;
  ClearPalette(PaletteTable);
  SetInterleavedBandPalette(PaletteTable);
  UploadPalette(PaletteTable);

  OpenGraphicsScreen();

  EXPECT_EQ(platform::video.mode.load(), platform::VideoMode::Graphics);
  EXPECT_EQ(CountNonZero(), 0);
  // A ramp built in a local table keeps the expected colours independent of the shared
  // PaletteTable.
  PaletteColours ramp{};
  SetRampPalette(ramp);
  EXPECT_EQ(std::memcmp(PaletteTable.data(), ramp.data(), sizeof ramp), 0);
  EXPECT_EQ(std::memcmp(platform::video.dac, ramp.data(), sizeof ramp), 0);  // ramp levels are all below 64
  EXPECT_EQ(ScreenWidth, 320);
  EXPECT_EQ(ScreenHeight, 200);
  for (int r = 0; r < 200; ++r) ASSERT_EQ(RowOffsetTable[r], r * 320) << "row " << r;
}

TEST_F(GraphicsScreenTest, CloseReturnsToText) {
  CloseGraphicsScreen();
  EXPECT_EQ(platform::video.mode.load(), platform::VideoMode::Text);
}

struct PlotCase {
  const char* what;
  int x;  // as the caller holds it; PlotPixel receives the low 16 bits
  int y;
  std::optional<int> offset;  // the byte written, if any
};

TEST_F(GraphicsScreenTest, PlotPixelWritesInsideAndClipsOutside) {
  // An offset is y * 320 + x: x 5 on row 1 gives 325, and x 319 on row 199 gives 63999.
  const PlotCase cases[] = {
      {"top left", 0, 0, 0},
      {"second row", 5, 1, 325},
      {"last byte", 319, 199, 63999},
      {"right of the screen", 320, 0, std::nullopt},
      {"below the screen", 0, 200, std::nullopt},
      {"x of -1", -1, 0, std::nullopt},
      {"y of -1", 0, -1, std::nullopt},
      {"x of -32768", -32768, 10, std::nullopt},
  };
  for (const PlotCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (auto& b : platform::video.vga) b = 0;
    // The casts turn -1 into 65535 and -32768 into 32768, so negative coordinates arrive as large
    // ones beyond the right or bottom edge.
    PlotPixel(static_cast<std::uint16_t>(c.x), static_cast<std::uint16_t>(c.y), 0xC3);
    if (c.offset) {
      EXPECT_EQ(platform::video.vga[*c.offset], 0xC3);
      EXPECT_EQ(CountNonZero(), 1);
    } else {
      EXPECT_EQ(CountNonZero(), 0);
    }
  }
}

}  // namespace

// A row or column of pixels is what the same pixels written one by one with PlotPixel give.
TEST_F(GraphicsScreenTest, RowsAndColumnsAreWhatPlotPixelWrites) {
  struct Run {
    std::uint16_t x, y;
    std::uint32_t count;
  };
  // Each run is drawn both ways. As a row, {317, 12, 5} lights only x 317 to 319, and {0, 11, 400}
  // must stop at 320 pixels instead of spilling into row 12. As a column, {100, 198, 5} lights
  // only rows 198 and 199.
  const Run runs[] = {{0, 0, 1},   {5, 7, 0},   {0, 10, 320},  {0, 11, 400},    {317, 12, 5},  {319, 199, 3},
                      {320, 5, 9}, {0, 200, 9}, {100, 198, 5}, {65000, 3, 500}, {159, 0, 200}, {3, 65535, 1}};
  for (const bool column : {false, true}) {
    for (const Run& r : runs) {
      std::uint8_t expected[platform::kVgaBytes];
      for (auto& b : platform::video.vga) b = 0;
      for (std::uint32_t i = 0; i < r.count; ++i) {
        if (column) {
          PlotPixel(r.x, static_cast<std::uint16_t>(r.y + i), 9);
        } else {
          PlotPixel(static_cast<std::uint16_t>(r.x + i), r.y, 9);
        }
      }
      // The reference must be copied out before the buffer is cleared for the fill under test.
      std::memcpy(expected, platform::video.vga, sizeof expected);
      for (auto& b : platform::video.vga) b = 0;
      if (column) {
        PlotPixelColumn(r.x, r.y, r.count, 9);
      } else {
        PlotPixelRow(r.x, r.y, r.count, 9);
      }
      EXPECT_EQ(std::memcmp(expected, platform::video.vga, sizeof expected), 0)
          << (column ? "column " : "row ") << r.x << "," << r.y << " x" << r.count;
    }
  }
}

// A row is written a word at a time; a word it covers only in part keeps its other bytes.
TEST_F(GraphicsScreenTest, RowsKeepTheBytesAroundThem) {
  for (std::uint16_t x = 0; x < 16; ++x) {
    for (std::uint32_t count = 0; count <= 20; ++count) {
      for (int i = 0; i < platform::kVgaBytes; ++i) platform::video.vga[i] = static_cast<std::uint8_t>(i * 7 + 1);
      std::uint8_t expected[platform::kVgaBytes];
      std::memcpy(expected, platform::video.vga, sizeof expected);
      for (std::uint32_t i = 0; i < count; ++i) expected[3 * 320 + x + i] = 0xA5;
      PlotPixelRow(x, 3, count, 0xA5);
      EXPECT_EQ(std::memcmp(expected, platform::video.vga, sizeof expected), 0) << "from " << x << ", " << count;
    }
  }
}

// Until the graphics screen first opens, the row table is all zeros: every row lands on row 0.
// Run in a process of its own, since any test before it may have opened the screen.
TEST(GraphicsScreenBeforeOpening, EveryRowIsRowZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        PlotPixel(5, 100, 7);
        PlotPixelRow(10, 50, 3, 8);
        PlotPixelColumn(20, 0, 4, 9);
        std::uint8_t expected[platform::kVgaBytes] = {};
        expected[5] = 7;
        expected[10] = expected[11] = expected[12] = 8;
        expected[20] = 9;
        std::exit(std::memcmp(expected, platform::video.vga, sizeof expected) == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The window's thread reads video memory while the program draws: whole-word stores of a row
// are atomic like PlotPixel's (a build with -DMORVETH_SANITIZE=thread tells a race).
TEST_F(GraphicsScreenTest, RowsCanBeReadWhileTheyAreDrawn) {
  std::atomic<bool> reading{false}, done{false};
  std::thread reader([&] {
    unsigned sum = 0;
    do {
      for (int i = 0; i < platform::kVgaBytes; i += 61) sum += platform::PeekByte(platform::video.vga[i]);
      reading.store(true, std::memory_order_relaxed);
    } while (!done.load(std::memory_order_relaxed));
    EXPECT_GE(sum, 0u);
  });
  while (!reading.load(std::memory_order_relaxed)) std::this_thread::yield();
  for (int pass = 0; pass < 50; ++pass) {
    for (std::uint16_t y = 0; y < 200; ++y)
      PlotPixelRow(static_cast<std::uint16_t>((y * 7 + pass) % 13), y, 300, static_cast<std::uint8_t>(pass + 1));
  }
  done.store(true, std::memory_order_relaxed);
  reader.join();
  EXPECT_EQ(platform::video.vga[199 * 320 + 100], 50);
}
