// The screen as a person sees it: RGB pixels made from the video hardware.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace platform {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // width * height * 3, row-major
  double pixelAspect = 1.0;        // height of a pixel over its width on a 4:3 monitor
};

// Text: 720x400 from 9x16 cells in the 16 standard text colours; blinking characters are
// drawn when `blinkVisible`, the underline cursor when `cursorVisible`.
// Graphics: 320x200, each index through the DAC, level l shown as round(l * 255 / 63).
RgbImage RenderScreen(bool blinkVisible, bool cursorVisible);

// The sixteen text colours of the VGA as display colours (black, blue, green, cyan, red,
// magenta, brown, light grey, then their bright forms).
inline constexpr std::uint8_t kTextColours[16][3] = {
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},  {170, 0, 0},    {170, 0, 170},
    {170, 85, 0},    {170, 170, 170}, {85, 85, 85},    {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255}};

// The display colour of a six-bit DAC level.
constexpr std::uint8_t DacLevelToByte(std::uint8_t level) {
  return static_cast<std::uint8_t>(((level & 63) * 255 + 31) / 63);
}

// Writes an 8-bit RGB PNG with a pHYs chunk that records the pixel aspect.
// Throws std::runtime_error on failure.
void WritePng(const std::filesystem::path& path, const RgbImage& image);

}  // namespace platform
