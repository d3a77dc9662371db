// The screen as a person sees it: 32-bit pixels (0xAARRGGBB) made from the video hardware.
// The snapshot files, the window and its screenshots all draw it with these functions.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/machine/platform.h"

namespace platform {

// The text screen is drawn from 9x16 cells: 720x400 pixels.
constexpr int kCellWidth = 9;
constexpr int kCellHeight = 16;
constexpr int kTextPixelWidth = kTextColumns * kCellWidth;
constexpr int kTextPixelHeight = kTextRows * kCellHeight;

constexpr std::uint32_t ArgbPixel(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return 0xFF000000u | (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
}

// The display colour of a six-bit DAC level: round(level * 255 / 63).
constexpr std::uint8_t DacLevelToByte(std::uint8_t level) {
  return static_cast<std::uint8_t>(((level & 63) * 255 + 31) / 63);
}

// The sixteen text colours (kTextColourLevels as display colours).
std::uint32_t TextColour(int index);

// The 256 DAC registers as display colours.
void DacColours(const std::uint8_t (&dac)[kDacBytes], std::uint32_t (&colours)[kDacRegisters]);

// One line (0..15) of a text cell as nine colour numbers 0..15: the character in its
// attribute's colours, or only the background when it is not `shown` (a blinking character in
// its hidden phase); the VGA's underline cursor over it when `cursor`.
void TextCellLine(std::uint8_t character, std::uint8_t attribute, bool shown, bool cursor, int line,
                  std::uint8_t (&colours)[kCellWidth]);

// One text cell into `pixels` (rows `pitch` pixels apart) at its place on the screen: the
// character in its attribute's colours, or only the background when it is not `shown` (a
// blinking character in its hidden phase); the VGA's underline cursor over it when `cursor`.
void DrawTextCell(std::uint32_t* pixels, int pitch, int column, int row, std::uint8_t character, std::uint8_t attribute,
                  bool shown, bool cursor);

// The height of a pixel over its width when a width x height screen fills a 4:3 monitor.
double PixelAspect(int width, int height);

struct ScreenImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // width * height, row-major, 0xAARRGGBB
  double pixelAspect = 1.0;           // height of a pixel over its width on a 4:3 monitor
};

// The whole screen of the current mode. Text: 720x400; blinking characters are drawn when
// `blinkVisible`, the cursor when `cursorVisible`. Graphics: 320x200, each index through the DAC.
ScreenImage RenderScreen(bool blinkVisible, bool cursorVisible);

// The same screen as numbers into a palette (the sixteen text colours, or the DAC's 256), made
// a row at a time from a copy of video memory taken when it is made: what a file of the screen
// needs, without a picture of it in 32-bit pixels.
class IndexedScreen {
 public:
  IndexedScreen(bool blinkVisible, bool cursorVisible);
  int Width() const;
  int Height() const;
  double PixelAspect() const;
  const std::vector<std::uint32_t>& Palette() const { return palette_; }  // 0xAARRGGBB
  // Row `y` as Width() palette numbers.
  void Row(int y, std::uint8_t* row) const;
  // Whether row `y` is row y - 1 again, told from video memory without drawing either. False
  // when it cannot be told so (the first line of a text row): the rows may still be alike.
  bool RepeatsRowAbove(int y) const;

 private:
  void FindLineChanges();

  bool graphics_;
  bool blinkVisible_, cursorVisible_;
  int cursorColumn_, cursorRow_;
  std::vector<std::uint8_t> memory_;  // the text cells, or the graphics screen's indices
  std::vector<std::uint32_t> palette_;
  // Text: for each text row, bit l set when its line l differs from line l - 1 in some cell.
  std::vector<std::uint16_t> lineChanges_;
};

}  // namespace platform
