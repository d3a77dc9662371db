// Screen images as PNG files: written quickly or small, the same pixels and pixel aspect either
// way, whole or not at all.
#include "platform/render/png_file.h"

#include <gtest/gtest.h>
#include <png.h>

#include <random>

#include "test_support.h"

namespace {

using platform::PngEffort;
using platform::ScreenImage;

ScreenImage Noise(int width, int height, int colours) {
  ScreenImage image;
  image.width = width;
  image.height = height;
  image.pixelAspect = 1.35;
  std::mt19937 random(5);
  std::vector<std::uint32_t> palette(colours);
  for (auto& c : palette) c = 0xFF000000u | (random() & 0xFFFFFF);
  for (int i = 0; i < width * height; ++i) image.pixels.push_back(palette[random() % colours]);
  return image;
}

// The file's pixels as 0xFFRRGGBB, and the ratio of its pHYs numbers.
std::vector<std::uint32_t> Decode(const std::string& png, double& aspect) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return {};
  image.format = PNG_FORMAT_BGRA;
  std::vector<std::uint32_t> pixels(image.width * image.height);
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  const std::size_t at = png.find("pHYs");
  auto number = [&](std::size_t i) {
    return (std::uint32_t(std::uint8_t(png[i])) << 24) | (std::uint32_t(std::uint8_t(png[i + 1])) << 16) |
           (std::uint32_t(std::uint8_t(png[i + 2])) << 8) | std::uint8_t(png[i + 3]);
  };
  aspect = at == std::string::npos ? 0 : double(number(at + 4)) / number(at + 8);
  return pixels;
}

class PngEfforts : public testing::TestWithParam<PngEffort> {};

TEST_P(PngEfforts, KeepEveryPixelAndThePixelAspect) {
  test::TempDir folder;
  for (const ScreenImage& image : {Noise(720, 400, 16), Noise(320, 200, 256), Noise(1, 1, 1)}) {
    platform::WritePng(folder / "a.png", image, platform::AtALink::WriteTheTarget, GetParam());
    double aspect = 0;
    EXPECT_EQ(Decode(test::ReadFile(folder / "a.png"), aspect), image.pixels);
    EXPECT_NEAR(aspect, 1.35, 1e-4);
  }
}

TEST_P(PngEfforts, LeaveNothingWhereTheyCannotWrite) {
  test::TempDir folder;
  EXPECT_THROW(
      platform::WritePng(folder / "missing" / "a.png", Noise(2, 2, 2), platform::AtALink::WriteTheTarget, GetParam()),
      std::runtime_error);
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

INSTANTIATE_TEST_SUITE_P(Efforts, PngEfforts, testing::Values(PngEffort::Smallest, PngEffort::Fastest),
                         [](const testing::TestParamInfo<PngEffort>& info) {
                           return info.param == PngEffort::Smallest ? std::string("Smallest") : std::string("Fastest");
                         });

}  // namespace
