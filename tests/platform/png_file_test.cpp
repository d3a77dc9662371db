// Screen images as PNG files: written quickly or small, the same pixels and pixel aspect either
// way, whole or not at all.
#include "platform/render/png_file.h"

#include <gtest/gtest.h>
#include <png.h>

#include <functional>
#include <random>

#include "platform/render/png_reading.h"
#include "test_support.h"

namespace {

using platform::PngEffort;
using platform::ScreenImage;

// The generator has a fixed seed, so equal arguments give equal images in every run and for both
// efforts. `colours` must be at least 1, as it is the divisor that picks a palette entry.
ScreenImage Noise(int width, int height, int colours) {
  ScreenImage image;
  image.width = width;
  image.height = height;
  image.pixelAspect = 1.35;
  std::mt19937 random(5);
  std::vector<std::uint32_t> palette(colours);
  // Alpha is forced to 0xFF because the test compares whole 32-bit values with what Decode returns
  // for an opaque picture.
  for (auto& c : palette) c = 0xFF000000u | (random() & 0xFFFFFF);
  for (int i = 0; i < width * height; ++i) image.pixels.push_back(palette[random() % colours]);
  return image;
}

// The file's pixels as 0xFFRRGGBB, and the ratio of its pHYs numbers.
std::vector<std::uint32_t> Decode(const std::string& png, double& aspect) {
  // On a failed read the result is empty and `aspect` stays as the caller set it; the callers
  // start it at 0, so both of their checks fail.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return {};
  // Blue comes first in memory, so on a little-endian machine each 32-bit word reads as
  // 0xAARRGGBB, the layout of ScreenImage's pixels.
  image.format = PNG_FORMAT_BGRA;
  std::vector<std::uint32_t> pixels(image.width * image.height);
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  // The chunk's type is followed by pixels per unit across, then down, four bytes each. Across
  // divided by down is a pixel's height over its width: 1350 and 1000 would give 1.35.
  const std::size_t at = png.find("pHYs");
  auto number = [&](std::size_t i) {
    // Big-endian. Each char goes through uint8_t first: where char is signed, 0xB0 would otherwise
    // widen to 0xFFFFFFB0 and overwrite the higher bytes.
    return (std::uint32_t(std::uint8_t(png[i])) << 24) | (std::uint32_t(std::uint8_t(png[i + 1])) << 16) |
           (std::uint32_t(std::uint8_t(png[i + 2])) << 8) | std::uint8_t(png[i + 3]);
  };
  aspect = at == std::string::npos ? 0 : double(number(at + 4)) / number(at + 8);
  return pixels;
}

class PngEfforts : public testing::TestWithParam<PngEffort> {};

TEST_P(PngEfforts, KeepEveryPixelAndThePixelAspect) {
  test::TempDir folder;
  // All three go to the same name, so the second and third writes also have to replace an existing
  // file.
  for (const ScreenImage& image : {Noise(720, 400, 16), Noise(320, 200, 256), Noise(1, 1, 1)}) {
    platform::WritePng(folder / "a.png", image, platform::AtALink::WriteTheTarget, GetParam());
    double aspect = 0;
    EXPECT_EQ(Decode(test::ReadFile(folder / "a.png"), aspect), image.pixels);
    // pHYs holds whole numbers, so the ratio can only come close to the one asked for.
    EXPECT_NEAR(aspect, 1.35, 1e-4);
  }
}

TEST_P(PngEfforts, LeaveNothingWhereTheyCannotWrite) {
  test::TempDir folder;
  EXPECT_THROW(
      platform::WritePng(folder / "missing" / "a.png", Noise(2, 2, 2), platform::AtALink::WriteTheTarget, GetParam()),
      std::runtime_error);
  // Neither the absent folder nor a partly written file may be left behind.
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

INSTANTIATE_TEST_SUITE_P(Efforts, PngEfforts, testing::Values(PngEffort::Smallest, PngEffort::Fastest),
                         [](const testing::TestParamInfo<PngEffort>& info) {
                           return info.param == PngEffort::Smallest ? std::string("Smallest") : std::string("Fastest");
                         });

// The snapshot's PNG, made from the screen's rows by the program's own deflate: for every kind of
// screen the pixels RenderScreen draws (blinking characters shown, no cursor), its pixel aspect,
// and a file libpng reads without a complaint.
struct ScreenCase {
  const char* what;
  platform::VideoMode mode;
  std::function<void(std::mt19937&)> fill;  // video memory after the mode is set
};

TEST(SnapshotPng, HasTheScreensPixels) {
  using platform::PokeByte;
  using platform::video;
  // A cell is two bytes, character then attribute: cell 245 is bytes 490 and 491.
  const auto text = [](int cell, std::uint8_t character, std::uint8_t attribute) {
    PokeByte(video.text[2 * cell], character);
    PokeByte(video.text[2 * cell + 1], attribute);
  };
  const ScreenCase cases[] = {
      {"a blank text screen", platform::VideoMode::Text, [](std::mt19937&) {}},
      {"random cells, blinking ones among them", platform::VideoMode::Text,
       [&](std::mt19937& r) {
         for (int cell = 0; cell < 2000; ++cell) text(cell, r() & 0xFF, r() & 0xFF);
       }},
      {"line-drawing characters, which repeat their eighth column", platform::VideoMode::Text,
       [&](std::mt19937& r) {
         for (int cell = 0; cell < 2000; ++cell) text(cell, 0xC0 + r() % 32, 0x1F);
       }},
      {"a few words and the cursor among them", platform::VideoMode::Text,
       [&](std::mt19937&) {
         // With 80 cells to a row these are columns 5 to 21 of row 3, so the cursor set below at
         // column 7 lies on a letter and would show if it were drawn.
         for (int cell = 245; cell < 262; ++cell) text(cell, 'A' + cell % 26, 0x07);
         for (int cell = 1000; cell < 1080; ++cell) text(cell, 0xDB, 0x4E);
         video.cursorColumn = 7;
         video.cursorRow = 3;
       }},
      {"a black picture", platform::VideoMode::Graphics, [](std::mt19937&) {}},
      {"noise", platform::VideoMode::Graphics,
       [](std::mt19937& r) {
         for (auto& b : video.vga) PokeByte(b, r() & 0xFF);
       }},
      {"bands of equal rows and stripes of equal runs", platform::VideoMode::Graphics,
       [](std::mt19937&) {
         for (int i = 0; i < platform::kVgaBytes; ++i) {
           const int x = i % platform::kVgaWidth, y = i / platform::kVgaWidth;
           // Above row 100 whole rows are equal in groups of seven (rows 0 to 6 hold 0, rows 98
           // and 99 hold 14). Below, runs of five equal pixels go up to 63, and every third row is
           // one higher, so row 102 differs from row 101.
           PokeByte(video.vga[i], static_cast<std::uint8_t>(y < 100 ? y / 7 : x / 5 + (y % 3 == 0)));
         }
       }},
  };
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Seeded anew for each case, so adding or reordering cases leaves the others' screens as they
    // were.
    std::mt19937 random(11);
    platform::ResetVideoHardware();
    // Text cases set no mode and rely on the one the reset leaves. For graphics the mode and
    // colours are set before `fill` writes the picture.
    if (c.mode == platform::VideoMode::Graphics) {
      platform::SetVideoMode(c.mode);
      std::uint8_t dac[platform::kDacBytes];
      // DAC levels have six bits, 0 to 63.
      for (auto& level : dac) level = random() & 63;
      platform::SetDacRegisters(dac);
    }
    c.fill(random);
    const platform::ScreenImage image = platform::RenderScreen(true, false);
    double aspect = 0;
    // EncodeScreenPng is given no image: it reads the same global video state as RenderScreen, so
    // nothing may change that state between the two calls.
    EXPECT_EQ(Decode(platform::EncodeScreenPng(), aspect), image.pixels);
    EXPECT_NEAR(aspect, image.pixelAspect, 1e-4);
  }
  platform::ResetVideoHardware();
}

// The snapshot's text chunks come before its picture, as a replay reads them.
TEST(SnapshotPng, CarriesItsTexts) {
  platform::ResetVideoHardware();
  // The long text ends in a different word, so a cut at its end would show.
  const platform::PngTexts texts = {{"Software", "morveth 2.00"}, {"morveth:keys", std::string(5000, 'm') + "<Esc>"}};
  const platform::PngTexts read = platform::ReadPngTexts(platform::EncodeScreenPng(texts), 1 << 20);
  ASSERT_EQ(read.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(read[i].keyword, texts[i].keyword);
    EXPECT_EQ(read[i].text, texts[i].text);
  }
}

}  // namespace
