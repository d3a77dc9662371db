/*
 * Opens and closes the 320x200 mode and fills the row tables through which PlotPixel and its runs
 * reach video memory.
 */
#include "graphics/graphics_screen.h"

#include "palette/palette_table.h"

std::int16_t ScreenWidth = 0;
std::int16_t ScreenHeight = 0;
std::uint16_t RowOffsetTable[platform::kVgaHeight] = {};
// Before the graphics screen opens, all rows start where the table's zeros put them.
constinit std::array<std::uint8_t*, platform::kVgaHeight> RowStart = [] {
  // Until OpenGraphicsScreen runs, a pixel of any row lands in the first row's bytes instead of
  // going through a null pointer.
  std::array<std::uint8_t*, platform::kVgaHeight> rows{};
  rows.fill(platform::video.vga);
  return rows;
}();

void OpenGraphicsScreen() {
  ScreenWidth = platform::kVgaWidth;
  ScreenHeight = platform::kVgaHeight;
  // Needs ScreenWidth set above; the last offset, 199 * 320 = 63680, still fits in 16 bits.
  for (std::int32_t r = 0; r < platform::kVgaHeight; ++r)
    RowOffsetTable[r] = static_cast<std::uint16_t>(r * ScreenWidth);
  for (std::int32_t r = 0; r < platform::kVgaHeight; ++r) RowStart[r] = platform::video.vga + RowOffsetTable[r];
  platform::SetVideoMode(platform::VideoMode::Graphics);
  ClearPalette(PaletteTable);
  SetRampPalette(PaletteTable);
  UploadPalette(PaletteTable);
}

void CloseGraphicsScreen() { platform::SetVideoMode(platform::VideoMode::Text); }
