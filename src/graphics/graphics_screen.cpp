#include "graphics/graphics_screen.h"

#include "palette/palette_table.h"

std::int16_t ScreenWidth = 0;
std::int16_t ScreenHeight = 0;
std::uint16_t RowOffsetTable[200] = {};

void OpenGraphicsScreen() {
  ScreenWidth = 320;
  ScreenHeight = 200;
  for (std::int32_t r = 0; r < 200; ++r) RowOffsetTable[r] = static_cast<std::uint16_t>(r * ScreenWidth);
  platform::SetVideoMode(platform::VideoMode::Graphics);
  ClearPalette(PaletteTable);
  SetRampPalette(PaletteTable);
  UploadPalette(PaletteTable);
}

void CloseGraphicsScreen() { platform::SetVideoMode(platform::VideoMode::Text); }
