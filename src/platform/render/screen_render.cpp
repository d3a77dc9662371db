/*
 * Turns video memory, the cursor position and the DAC registers into colours, either as a whole
 * 32-bit picture or as palette numbers one row at a time. Text takes its dots from TextCellLine in
 * both forms, so a cell looks the same in either. The picture functions read the live `video` as
 * they draw. IndexedScreen instead copies the memory and the cursor when it is constructed and
 * answers from that copy, with its palette and line-change masks settled at the same time.
 */
#include "platform/render/screen_render.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/machine/fonts.h"

namespace platform {

namespace {

constexpr int kCursorFirstLine = 13;  // the VGA's default underline cursor: scan lines 13 and 14
constexpr int kCursorLastLine = 14;

constexpr std::array<std::uint32_t, 16> kTextColourPixels = [] {
  std::array<std::uint32_t, 16> colours{};
  for (int i = 0; i < 16; ++i) {
    // Levels are six-bit: 42 becomes (42 * 255 + 31) / 63 = 170, and 63 becomes 255.
    colours[i] = ArgbPixel(DacLevelToByte(kTextColourLevels[i][0]), DacLevelToByte(kTextColourLevels[i][1]),
                           DacLevelToByte(kTextColourLevels[i][2]));
  }
  return colours;
}();

// A font row's eight dots as bytes, the leftmost first: 0xFF for a dot, 0 for none.
constexpr auto kDotBytes = [] {
  std::array<std::array<std::uint8_t, 8>, 256> bytes{};
  for (int bits = 0; bits < 256; ++bits) {
    // 0xC0 gives FF FF and six zeros. Whole bytes of ones or zeros let TextCellLine use the row as
    // a mask.
    for (int x = 0; x < 8; ++x) bytes[bits][x] = (bits & (0x80 >> x)) ? 0xFF : 0;
  }
  return bytes;
}();

ScreenImage RenderText(bool blinkVisible, bool cursorVisible) {
  ScreenImage image;
  image.width = kTextPixelWidth;
  image.height = kTextPixelHeight;
  image.pixelAspect = PixelAspect(image.width, image.height);
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  // Read once before the loops, so a cursor that moves during the drawing still appears in one
  // cell at most.
  const int cursorColumn = video.cursorColumn.load();
  const int cursorRow = video.cursorRow.load();
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const int cell = (row * kTextColumns + column) * 2;
      const std::uint8_t attribute = PeekByte(video.text[cell + 1]);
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
  // One copy of the registers colours the whole picture, even if they change while the pixels are
  // being read.
  CopyDacRegisters(dac);
  std::uint32_t colours[kDacRegisters];
  DacColours(dac, colours);
  for (int i = 0; i < kVgaBytes; ++i) image.pixels[i] = colours[PeekByte(video.vga[i])];
  return image;
}

}  // namespace

// The 4:3 monitor shows every mode at the same size.
double PixelAspect(int width, int height) { return (3.0 / height) / (4.0 / width); }

// The mask wraps an index outside 0..15 instead of reading past the table: 17 gives colour 1.
std::uint32_t TextColour(int index) { return kTextColourPixels[index & 15]; }

void DacColours(const std::uint8_t (&dac)[kDacBytes], std::uint32_t (&colours)[kDacRegisters]) {
  for (int i = 0; i < kDacRegisters; ++i) {
    colours[i] = ArgbPixel(DacLevelToByte(dac[3 * i]), DacLevelToByte(dac[3 * i + 1]), DacLevelToByte(dac[3 * i + 2]));
  }
}

// `line` indexes the font directly and is not checked, so callers must keep it within 0..15.
void TextCellLine(std::uint8_t character, std::uint8_t attribute, bool shown, bool cursor, int line,
                  std::uint8_t (&colours)[kCellWidth]) {
  const std::uint8_t fg = attribute & 15;
  // Bit 7 is the blink flag, not colour: attribute 0x9E is foreground 14 on background 1,
  // blinking.
  const std::uint8_t bg = (attribute >> 4) & 7;
  if (cursor && line >= kCursorFirstLine && line <= kCursorLastLine) {
    // Returning here puts the cursor over the character's dots, and shows it even while a blinking
    // character is hidden.
    std::fill(colours, colours + kCellWidth, fg);
    return;
  }
  const bool lineGraphic = character >= 0xC0 && character <= 0xDF;  // these repeat column 8 into column 9
  const std::uint8_t bits = shown ? kFont8x16[character][line] : 0;
  // All eight at once: each byte the background, or the foreground where the font has a dot.
  std::uint64_t dots, eight;
  // Loading and storing through memcpy keeps the leftmost dot in the first byte whatever the
  // machine's byte order.
  std::memcpy(&dots, kDotBytes[bits].data(), 8);
  const std::uint64_t each = 0x0101010101010101ull;
  // With foreground 14 and background 1, fg ^ bg is 15: a dot's byte becomes 1 ^ 15 = 14 and the
  // others stay 1. The multiplications copy a value below 16 into each byte, so nothing carries
  // into a neighbour.
  eight = (bg * each) ^ (((fg ^ bg) * each) & dots);
  std::memcpy(colours, &eight, 8);
  colours[8] = (lineGraphic && (bits & 1)) ? fg : bg;
}

void DrawTextCell(std::uint32_t* pixels, int pitch, int column, int row, std::uint8_t character, std::uint8_t attribute,
                  bool shown, bool cursor) {
  std::uint8_t colours[kCellWidth];
  for (int y = 0; y < kCellHeight; ++y) {
    // `pitch` counts pixels, not bytes: row 1, column 2, y 3 at a pitch of 720 starts at 19 * 720
    // + 18 = 13698.
    std::uint32_t* out = pixels + static_cast<std::size_t>(row * kCellHeight + y) * pitch + column * kCellWidth;
    TextCellLine(character, attribute, shown, cursor, y, colours);
    for (int x = 0; x < kCellWidth; ++x) out[x] = kTextColourPixels[colours[x]];
  }
}

ScreenImage RenderScreen(bool blinkVisible, bool cursorVisible) {
  return video.mode.load() == VideoMode::Graphics ? RenderGraphics() : RenderText(blinkVisible, cursorVisible);
}

IndexedScreen::IndexedScreen(bool blinkVisible, bool cursorVisible)
    : graphics_(video.mode.load() == VideoMode::Graphics),
      blinkVisible_(blinkVisible),
      cursorVisible_(cursorVisible),
      cursorColumn_(video.cursorColumn.load()),
      cursorRow_(video.cursorRow.load()) {
  const std::uint8_t* source = graphics_ ? video.vga : video.text;
  memory_.resize(graphics_ ? kVgaBytes : sizeof video.text);
  for (std::size_t i = 0; i < memory_.size(); ++i) memory_[i] = PeekByte(source[i]);
  if (graphics_) {
    std::uint8_t dac[kDacBytes];
    CopyDacRegisters(dac);
    std::uint32_t colours[kDacRegisters];
    DacColours(dac, colours);
    palette_.assign(colours, colours + kDacRegisters);
  } else {
    // A palette of sixteen makes EncodeScreenRows pack two pixels into a byte, which relies on the
    // numbers from TextCellLine staying below 16.
    palette_.assign(kTextColourPixels.begin(), kTextColourPixels.end());
    // Must come after the memory and cursor are copied, since the masks are worked out from them.
    FindLineChanges();
  }
}

int IndexedScreen::Width() const { return graphics_ ? kVgaWidth : kTextPixelWidth; }
int IndexedScreen::Height() const { return graphics_ ? kVgaHeight : kTextPixelHeight; }
double IndexedScreen::PixelAspect() const { return platform::PixelAspect(Width(), Height()); }

void IndexedScreen::Row(int y, std::uint8_t* row) const {
  if (graphics_) {
    std::copy_n(&memory_[static_cast<std::size_t>(y) * kVgaWidth], kVgaWidth, row);
    return;
  }
  const int textRow = y / kCellHeight;
  std::uint8_t colours[kCellWidth];
  for (int column = 0; column < kTextColumns; ++column) {
    const int cell = (textRow * kTextColumns + column) * 2;
    const std::uint8_t attribute = memory_[cell + 1];
    TextCellLine(memory_[cell], attribute, blinkVisible_ || !(attribute & 0x80),
                 cursorVisible_ && column == cursorColumn_ && textRow == cursorRow_, y % kCellHeight, colours);
    std::copy_n(colours, kCellWidth, row + column * kCellWidth);
  }
}

bool IndexedScreen::RepeatsRowAbove(int y) const {
  if (y <= 0 || y >= Height()) return false;
  if (graphics_) {
    const std::uint8_t* row = &memory_[static_cast<std::size_t>(y) * kVgaWidth];
    // Compares indices, not colours: two indices that show the same colour still count as
    // different.
    return std::equal(row, row + kVgaWidth, row - kVgaWidth);
  }
  const int line = y % kCellHeight;
  return line != 0 && !((lineChanges_[y / kCellHeight] >> line) & 1);
}

// A text row's mask is the OR of its cells' changes, so one differing cell is enough to mark a
// line. Colours are not looked at: a character whose foreground equals its background still marks
// its font's changes, which only costs the caller a row drawn without need.
void IndexedScreen::FindLineChanges() {
  // Bit l of a character's: its font's line l differs from line l - 1.
  static const auto kFontChanges = [] {
    std::array<std::uint16_t, 256> changes{};
    for (int c = 0; c < 256; ++c)
      for (int l = 1; l < kCellHeight; ++l)
        if (kFont8x16[c][l] != kFont8x16[c][l - 1]) changes[c] |= static_cast<std::uint16_t>(1u << l);
    return changes;
  }();
  // The cursor fills its lines (TextCellLine): the lines where it starts and ends change, and
  // its own lines but the first are alike whatever the character.
  std::uint16_t cursorLines = 0, cursorEdges = 0;
  for (int l = 1; l < kCellHeight; ++l) {
    const bool under = l >= kCursorFirstLine && l <= kCursorLastLine;
    const bool underAbove = l - 1 >= kCursorFirstLine && l - 1 <= kCursorLastLine;
    if (under || underAbove) cursorLines |= static_cast<std::uint16_t>(1u << l);
    if (under != underAbove) cursorEdges |= static_cast<std::uint16_t>(1u << l);
  }
  lineChanges_.assign(kTextRows, 0);
  for (int textRow = 0; textRow < kTextRows; ++textRow) {
    std::uint16_t changes = 0;
    for (int column = 0; column < kTextColumns; ++column) {
      const int cell = (textRow * kTextColumns + column) * 2;
      // A character in its hidden phase is plain background on all its lines, so it adds no
      // change.
      std::uint16_t cellChanges = (blinkVisible_ || !(memory_[cell + 1] & 0x80)) ? kFontChanges[memory_[cell]] : 0;
      if (cursorVisible_ && column == cursorColumn_ && textRow == cursorRow_)
        cellChanges = static_cast<std::uint16_t>((cellChanges & ~cursorLines) | cursorEdges);
      changes |= cellChanges;
    }
    lineChanges_[textRow] = changes;
  }
}

}  // namespace platform
