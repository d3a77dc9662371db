/*
 * Puts characters into text memory or draws them as pixels, depending on the video mode, which is
 * looked up anew for each character. The cursor lives in the shared video state and the attribute
 * in this file. WriteAtCursor passes each byte to WriteCharacter, which draws, moves the cursor
 * and scrolls when a line is started below the last one.
 */
#include "platform/runtime/text_writer.h"

#include "platform/machine/fonts.h"
#include "platform/machine/platform.h"

namespace platform {

namespace {

// Text on the graphics screen uses the BIOS's 8x8 cells, in this palette index on index 0.
constexpr std::uint8_t kGraphicsTextColour = 15;

std::uint8_t attribute = kDefaultTextAttribute;

bool Graphics() { return video.mode.load() == VideoMode::Graphics; }
// The graphics screen holds 320 / 8 = 40 columns, half as many as the text screen, with the same
// number of rows.
int Columns() { return Graphics() ? kVgaWidth / 8 : kTextColumns; }
int Rows() { return kTextRows; }

void PutCell(int column, int row, unsigned char c) {
  if (!Graphics()) {
    // A cell is two bytes, character then attribute: column 3 of row 1 is at (80 + 3) * 2 = 166.
    const int at = (row * kTextColumns + column) * 2;
    PokeByte(video.text[at], c);
    PokeByte(video.text[at + 1], attribute);
    return;
  }
  for (int y = 0; y < 8; ++y) {
    const std::uint8_t bits = kFont8x8[c][y];
    std::uint8_t* line = video.vga + (row * 8 + y) * kVgaWidth + column * 8;
    // The high bit is the leftmost pixel. Clear bits write index 0, so a character replaces the
    // picture behind its cell.
    for (int x = 0; x < 8; ++x) PokeByte(line[x], (bits & (0x80 >> x)) ? kGraphicsTextColour : 0);
  }
}

void ScrollUp() {
  if (!Graphics()) {
    constexpr int kRowBytes = kTextColumns * 2;
    // Source and target overlap, so the copy must run upwards: each byte is read before it is
    // overwritten.
    for (int i = 0; i < (Rows() - 1) * kRowBytes; ++i) PokeByte(video.text[i], PeekByte(video.text[i + kRowBytes]));
    for (int i = (Rows() - 1) * kRowBytes; i < Rows() * kRowBytes; i += 2) {
      PokeByte(video.text[i], ' ');
      PokeByte(video.text[i + 1], attribute);
    }
    return;
  }
  constexpr int kCellRowBytes = kVgaWidth * 8;
  for (int i = 0; i < kVgaBytes - kCellRowBytes; ++i) PokeByte(video.vga[i], PeekByte(video.vga[i + kCellRowBytes]));
  for (int i = kVgaBytes - kCellRowBytes; i < kVgaBytes; ++i) PokeByte(video.vga[i], 0);
}

void NextLine(int& row) {
  if (++row == Rows()) {
    ScrollUp();
    row = Rows() - 1;
  }
}

void WriteCharacter(unsigned char c) {
  int column = video.cursorColumn.load();
  int row = video.cursorRow.load();
  switch (c) {
    case 7: Bell(); break;
    case 8:
      if (column > 0) --column;
      break;
    case 10: NextLine(row); break;
    case 13: column = 0; break;
    default:
      PutCell(column, row, c);
      // The wrap happens at once, so filling the last cell of the last row scrolls the screen
      // without waiting for another character.
      if (++column == Columns()) {
        column = 0;
        NextLine(row);
      }
  }
  video.cursorColumn = column;
  video.cursorRow = row;
}

}  // namespace

std::uint8_t WriterAttribute() { return attribute; }
void SetWriterAttribute(std::uint8_t value) { attribute = value; }

void WriteAtCursor(std::string_view text) {
  for (unsigned char c : text) WriteCharacter(c);
}

void BlankScreen() { ClearScreenMemory(Graphics() ? VideoMode::Graphics : VideoMode::Text, attribute); }

}  // namespace platform
