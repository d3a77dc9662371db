/*
 * Turns the video memory into an image of 32-bit pixels. RenderScreen picks the path by the
 * current mode: text goes cell by cell through DrawTextCell with the fixed sixteen colours,
 * graphics goes pixel by pixel through a table made from the DAC registers. Video memory is only
 * read, and DrawTextCell and DacColours work on what they are passed, without touching the video
 * state.
 */
#include "platform/screen_render.h"

#include <algorithm>
#include <array>

#include "platform/fonts.h"

namespace platform {

namespace {

constexpr int kCursorFirstLine = 13;  // the VGA's default underline cursor: scan lines 13 and 14
constexpr int kCursorLastLine = 14;

constexpr std::array<std::uint32_t, 16> kTextColourPixels = [] {
  std::array<std::uint32_t, 16> colours{};
  for (int i = 0; i < 16; ++i) {
    colours[i] = ArgbPixel(DacLevelToByte(kTextColourLevels[i][0]), DacLevelToByte(kTextColourLevels[i][1]),
                           DacLevelToByte(kTextColourLevels[i][2]));
  }
  return colours;
}();

// The 4:3 monitor shows every mode at the same size.
double PixelAspect(int width, int height) { return (3.0 / height) / (4.0 / width); }

ScreenImage RenderText(bool blinkVisible, bool cursorVisible) {
  ScreenImage image;
  image.width = kTextPixelWidth;
  image.height = kTextPixelHeight;
  // 720x400 gives (3 / 400) / (4 / 720) = 1.35, so a pixel is taller than it is wide; 320x200
  // gives 1.2.
  image.pixelAspect = PixelAspect(image.width, image.height);
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  const int cursorColumn = video.cursorColumn.load();
  const int cursorRow = video.cursorRow.load();
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const int cell = (row * kTextColumns + column) * 2;
      const std::uint8_t attribute = PeekByte(video.text[cell + 1]);
      // Bit 7 of the attribute marks a blinking character. In the hidden phase the cell is still
      // drawn, but as background alone.
      DrawTextCell(image.pixels.data(), image.width, column, row, PeekByte(video.text[cell]), attribute,
                   blinkVisible || !(attribute & 0x80), cursorVisible && column == cursorColumn && row == cursorRow);
    }
  }
  return image;
}

ScreenImage RenderGraphics() {
  ScreenImage image;
  image.width = kVgaWidth;
  image.height = kVgaHeight;
  image.pixelAspect = PixelAspect(image.width, image.height);
  image.pixels.resize(kVgaBytes);
  std::uint8_t dac[kDacBytes];
  // The registers are copied and converted once, before the pixel loop, so one set of colours
  // serves the whole image.
  CopyDacRegisters(dac);
  std::uint32_t colours[kDacRegisters];
  DacColours(dac, colours);
  for (int i = 0; i < kVgaBytes; ++i) image.pixels[i] = colours[PeekByte(video.vga[i])];
  return image;
}

}  // namespace

std::uint32_t TextColour(int index) { return kTextColourPixels[index & 15]; }

void DacColours(const std::uint8_t (&dac)[kDacBytes], std::uint32_t (&colours)[kDacRegisters]) {
  for (int i = 0; i < kDacRegisters; ++i) {
    // Each register takes three bytes, so register 2 starts at byte 6. Level 63 becomes 255 and
    // level 32 becomes 130.
    colours[i] = ArgbPixel(DacLevelToByte(dac[3 * i]), DacLevelToByte(dac[3 * i + 1]), DacLevelToByte(dac[3 * i + 2]));
  }
}

void DrawTextCell(std::uint32_t* pixels, int pitch, int column, int row, std::uint8_t character, std::uint8_t attribute,
                  bool shown, bool cursor) {
  const std::uint32_t fg = TextColour(attribute & 15);
  // Three bits only, since bit 7 is the blink bit: attribute 9E hexadecimal is colour 14 on colour
  // 1, blinking.
  const std::uint32_t bg = TextColour((attribute >> 4) & 7);
  const bool lineGraphic = character >= 0xC0 && character <= 0xDF;  // these repeat column 8 into column 9
  for (int y = 0; y < kCellHeight; ++y) {
    std::uint32_t* out = pixels + static_cast<std::size_t>(row * kCellHeight + y) * pitch + column * kCellWidth;
    // The cursor covers the full cell width in the foreground colour and replaces the character's
    // own lines, even while a blinking character is hidden.
    if (cursor && y >= kCursorFirstLine && y <= kCursorLastLine) {
      std::fill(out, out + kCellWidth, fg);
      continue;
    }
    const std::uint8_t bits = shown ? kFont8x16[character][y] : 0;
    for (int x = 0; x < 8; ++x) out[x] = (bits & (0x80 >> x)) ? fg : bg;
    // The font has eight columns for a cell nine wide. Repeating the last one lets horizontal box
    // lines join between cells; other characters get a background gap.
    out[8] = (lineGraphic && (bits & 1)) ? fg : bg;
  }
}

ScreenImage RenderScreen(bool blinkVisible, bool cursorVisible) {
  // The blink and cursor choices have no effect on the graphics screen.
  return video.mode.load() == VideoMode::Graphics ? RenderGraphics() : RenderText(blinkVisible, cursorVisible);
}

}  // namespace platform
