#include "pictures/picture_files.h"

#include <algorithm>
#include <cstdint>

#include "graphics/graphics_screen.h"
#include "palette/palette_menu.h"
#include "pictures/picture_geometry.h"
#include "platform/runtime/text_file.h"

namespace {

// The position counters are 16-bit and wrap, so samples far beyond the screen come round to
// it again after 65,536 rows (or columns). Runs are walked a line segment at a time and
// stretches that draw nothing are skipped by arithmetic, so a huge file costs time only for
// what it draws.

using namespace picture_geometry;

// Moves a position (line, place in line) on by n samples, wrapping the 16-bit line counter.
void Advance(std::int16_t& line, std::int16_t& place, std::uint32_t n, std::uint32_t lineLength,
             std::int16_t firstPlace) {
  std::uint32_t offset = static_cast<std::uint32_t>(place - firstPlace) + n;
  line = static_cast<std::int16_t>(static_cast<std::uint16_t>(line) + offset / lineLength);
  place = static_cast<std::int16_t>(firstPlace + offset % lineLength);
}

void DrawFullFrameRun(std::int16_t& x, std::int16_t& y, std::int16_t colour, std::int16_t count) {
  if (count <= 0) return;
  std::uint32_t remaining = static_cast<std::uint32_t>(count);
  if (colour >= kDrawnBelow) {
    Advance(y, x, remaining, kFullFrameRowLength, 0);
    return;
  }
  const auto index = static_cast<std::uint8_t>(colour + 1);
  while (remaining > 0) {
    const auto row = static_cast<std::uint16_t>(y);
    const std::uint32_t leftInRow = kFullFrameRowLength - static_cast<std::uint32_t>(x);
    std::uint32_t n;
    if (row < kFullFrameRows) {
      n = std::min(remaining, leftInRow);
      PlotPixelRow(static_cast<std::uint16_t>(x), row, n, index);
      // Within the row: no need for Advance's division.
      remaining -= n;
      if (n == leftInRow) {
        x = 0;
        y = static_cast<std::int16_t>(row + 1);
      } else {
        x = static_cast<std::int16_t>(x + n);
      }
      continue;
    } else {
      // Off the screen until the row counter wraps round to 0.
      n = std::min(remaining, (65536u - row) * kFullFrameRowLength - static_cast<std::uint32_t>(x));
    }
    Advance(y, x, n, kFullFrameRowLength, 0);
    remaining -= n;
  }
}

void DrawMirroredRun(std::int16_t& x, std::int16_t& y, std::int16_t colour, std::int16_t count) {
  if (count <= 0) return;
  std::uint32_t remaining = static_cast<std::uint32_t>(count);
  const auto index = static_cast<std::uint8_t>(colour);
  while (remaining > 0) {
    const auto column = static_cast<std::uint16_t>(x);
    const auto mirrorColumn = static_cast<std::uint16_t>(kMirrorX - column);
    const std::uint32_t leftInColumn = kMirroredColumnLength + 1 - static_cast<std::uint32_t>(y);
    std::uint32_t n;
    if (column < kMirroredColumns) {  // the sample or its mirror image is on the screen
      n = std::min(remaining, leftInColumn);
      // One colour for the whole run, so the order of its pixels does not matter: the samples
      // go down the column, their mirror images up the mirror column.
      PlotPixelColumn(column, static_cast<std::uint16_t>(y), n, index);
      PlotPixelColumn(mirrorColumn, static_cast<std::uint16_t>(kMirrorY - (y + n - 1)), n, index);
      remaining -= n;
      if (n == leftInColumn) {
        y = 1;
        x = static_cast<std::int16_t>(column + 1);
      } else {
        y = static_cast<std::int16_t>(y + n);
      }
      continue;
    } else {
      n = std::min(remaining, (65536u - column) * kMirroredColumnLength + 1 - static_cast<std::uint32_t>(y));
    }
    Advance(x, y, n, kMirroredColumnLength, 1);
    remaining -= n;
  }
}

// Records are read until the end-of-file test after a record is true; a record short of
// numbers (byte 26 or the end of the data) reads them as 0.
template <void (*DrawRun)(std::int16_t&, std::int16_t&, std::int16_t, std::int16_t)>
void DrawPicture(std::string_view name, std::int16_t x, std::int16_t y) {
  TextFile file;
  OpenText(file, name);
  {
    TextFileReader reader(file);
    do {
      const std::int16_t colour = reader.ReadInteger();
      const std::int16_t count = reader.ReadInteger();
      reader.EndLine();
      DrawRun(x, y, colour, count);
    } while (!reader.EndOfText());
  }
  CloseText(file);
}

}  // namespace

void DrawFullFramePicture(std::string_view name) { DrawPicture<DrawFullFrameRun>(name, 0, 0); }

void DrawMirroredPicture(std::string_view name) { DrawPicture<DrawMirroredRun>(name, 0, 1); }

void ShowFullFramePicture(std::string_view name) {
  OpenGraphicsScreen();
  DrawFullFramePicture(name);
  PaletteMenu();
  CloseGraphicsScreen();
}

void ShowMirroredPicture(std::string_view name) {
  OpenGraphicsScreen();
  DrawMirroredPicture(name);
  PaletteMenu();
  CloseGraphicsScreen();
}
