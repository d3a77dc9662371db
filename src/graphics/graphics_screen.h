// The 320x200 screen with 256 colours, and the one way pixels get onto it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/machine/platform.h"

extern std::int16_t ScreenWidth;   // 320 once the graphics screen has opened
extern std::int16_t ScreenHeight;  // 200 likewise; nothing reads it
// Offset of each row in video memory, so a pixel costs no multiplication.
extern std::uint16_t RowOffsetTable[platform::kVgaHeight];
// Where each row starts in video memory, RowOffsetTable's offsets as addresses: a pixel takes
// one load and no arithmetic, which matters since the compiler reloads it for every pixel
// (a store into video memory is an atomic one, after which it must read any table again).
extern std::array<std::uint8_t*, platform::kVgaHeight> RowStart;
// The screen's bounds as PlotPixel's unsigned coordinates meet them.
inline constexpr std::uint32_t kPlotColumns = platform::kVgaWidth, kPlotRows = platform::kVgaHeight;

// Graphics mode, memory cleared to index 0, the ramp palette in the table and the DAC.
void OpenGraphicsScreen();
// Back to the 80x25 text screen with its standard colours.
void CloseGraphicsScreen();

// Every pixel of every picture passes here. Coordinates are unsigned, so a negative one from
// a caller arrives as 32768 or more and is clipped with the rest; the bounds are fixed.
inline void PlotPixel(std::uint16_t x, std::uint16_t y, std::uint8_t colour) {
  if (x < kPlotColumns && y < kPlotRows) platform::PokeByte(RowStart[y][x], colour);
}

// `count` pixels from (x, y) to the right, or downward, written as PlotPixel would write each of
// them; the run must not pass coordinate 65535. The bounds are tested once for the whole run.
inline void PlotPixelRow(std::uint16_t x, std::uint16_t y, std::uint32_t count, std::uint8_t colour) {
  if (y >= kPlotRows || x >= kPlotColumns) return;
  const std::uint32_t end = x + count < kPlotColumns ? x + count : kPlotColumns;
  platform::PokeBytes(RowStart[y] + x, end - x, colour);
}
inline void PlotPixelColumn(std::uint16_t x, std::uint16_t y, std::uint32_t count, std::uint8_t colour) {
  if (y >= kPlotRows || x >= kPlotColumns) return;
  const std::uint32_t end = y + count < kPlotRows ? y + count : kPlotRows;
  for (std::uint32_t row = y; row < end; ++row) platform::PokeByte(RowStart[row][x], colour);
}
