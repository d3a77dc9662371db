/*
 * Writes text into video memory at the shared cursor, in text cells or as drawn pixels depending
 * on the current mode, and reads keys and edited lines. Checked output runs from WriteLine through
 * WriteText, which acts on a pending Ctrl-Break, to WriteConsoleRaw and WriteCharacter.
 * ReadIntegerLine builds on the line editor, which echoes through the same path. The colour
 * attribute and the previous line are kept between calls; StartConsole takes the attribute over
 * from the screen.
 */
#include "platform/console.h"

#include <algorithm>
#include <cstring>

#include "platform/exit_codes.h"
#include "platform/fonts.h"
#include "platform/integer_token.h"
#include "platform/platform.h"
#include "platform/runtime_error.h"

namespace {

using platform::PeekByte;
using platform::PokeByte;
using platform::video;

// Text on the graphics screen uses the BIOS's 8x8 cells, in this palette index on index 0.
constexpr std::uint8_t kGraphicsTextColour = 15;
constexpr int kLineEditorLimit = 126;

std::uint8_t attribute = platform::kDefaultTextAttribute;
std::string previousLine;  // for Ctrl-D and Ctrl-F

bool Graphics() { return video.mode.load() == platform::VideoMode::Graphics; }
int Columns() { return Graphics() ? platform::kVgaWidth / 8 : platform::kTextColumns; }
int Rows() { return platform::kTextRows; }

void PutCell(int column, int row, unsigned char c) {
  if (!Graphics()) {
    // A cell is two bytes, character then attribute: row 1, column 2 starts at (kTextColumns + 2)
    // * 2.
    const int at = (row * platform::kTextColumns + column) * 2;
    PokeByte(video.text[at], c);
    PokeByte(video.text[at + 1], attribute);
    return;
  }
  for (int y = 0; y < 8; ++y) {
    const std::uint8_t bits = platform::kFont8x8[c][y];
    std::uint8_t* line = video.vga + (row * 8 + y) * platform::kVgaWidth + column * 8;
    // The highest bit is the leftmost pixel: bits 0xC0 light x = 0 and x = 1. Clear bits are
    // written too, so the old picture under the cell is replaced.
    for (int x = 0; x < 8; ++x) PokeByte(line[x], (bits & (0x80 >> x)) ? kGraphicsTextColour : 0);
  }
}

void ScrollUp() {
  if (!Graphics()) {
    constexpr int kRowBytes = platform::kTextColumns * 2;
    // Copying upwards in memory order works in place, since each source byte lies one row ahead
    // and is read before it is overwritten.
    for (int i = 0; i < (Rows() - 1) * kRowBytes; ++i) PokeByte(video.text[i], PeekByte(video.text[i + kRowBytes]));
    for (int i = (Rows() - 1) * kRowBytes; i < Rows() * kRowBytes; i += 2) {
      PokeByte(video.text[i], ' ');
      PokeByte(video.text[i + 1], attribute);
    }
    return;
  }
  constexpr int kCellRowBytes = platform::kVgaWidth * 8;
  for (int i = 0; i < platform::kVgaBytes - kCellRowBytes; ++i) PokeByte(video.vga[i], PeekByte(video.vga[i + kCellRowBytes]));
  for (int i = platform::kVgaBytes - kCellRowBytes; i < platform::kVgaBytes; ++i) PokeByte(video.vga[i], 0);
}

void NextLine(int& row) {
  // Past the last row the screen moves instead of the cursor, so row stays below Rows(). The
  // column is left alone: a line feed by itself does not return to the left edge.
  if (++row == Rows()) {
    ScrollUp();
    row = Rows() - 1;
  }
}

void WriteCharacter(unsigned char c) {
  int column = video.cursorColumn.load();
  int row = video.cursorRow.load();
  switch (c) {
    case 7:
      platform::Bell();
      break;
    case 8:
      // Only moves the cursor, erasing nothing, and stops at the left edge rather than going to
      // the row above.
      if (column > 0) --column;
      break;
    case 10:
      NextLine(row);
      break;
    case 13:
      column = 0;
      break;
    default:
      PutCell(column, row, c);
      // Wraps as soon as the last column is filled, so the stored column is always a valid cell
      // for the next character.
      if (++column == Columns()) {
        column = 0;
        NextLine(row);
      }
  }
  video.cursorColumn = column;
  video.cursorRow = row;
}

// A pending Ctrl-Break ends the run here.
void ActOnBreak() {
  if (!platform::BreakPending()) return;
  platform::FlushKeyCodes();
  // The raw form is needed: WriteText would call this function again.
  WriteConsoleRaw("^C\r\n");
  platform::EndProgram(platform::kExitBreak, platform::EndReason::Break);
}

}  // namespace

void StartConsole() {
  const int cell = (video.cursorRow.load() * platform::kTextColumns + video.cursorColumn.load()) * 2;
  // Bit 7, the blink bit, is dropped: 0x87 on the screen gives 0x07.
  attribute = PeekByte(video.text[cell + 1]) & 0x7F;
}

void ResetConsole() {
  attribute = platform::kDefaultTextAttribute;
  previousLine.clear();
}

void ClearTextScreen() {
  if (Graphics()) {
    for (auto& b : video.vga) PokeByte(b, 0);
  } else {
    for (int i = 0; i < platform::kTextColumns * platform::kTextRows; ++i) {
      PokeByte(video.text[2 * i], ' ');
      PokeByte(video.text[2 * i + 1], attribute);
    }
  }
  video.cursorColumn = 0;
  video.cursorRow = 0;
}

void SetForegroundColour(int colour) {
  const int c = colour & 0xFF;
  // Bits 0 to 3 hold the colour, 4 to 6 the background, and bit 7 is set for colours above 15.
  // With attribute 0x17, colour 4 gives 0x14 and colour 20 gives 0x94.
  attribute = c <= 15 ? static_cast<std::uint8_t>((attribute & 0x70) | c)
                      : static_cast<std::uint8_t>((attribute & 0x70) | (c & 0x0F) | 0x80);
}

void SetBackgroundColour(int colour) {
  // Three bits are kept, so colour 9 acts as 1: attribute 0x07 becomes 0x17. The foreground and
  // bit 7 survive.
  attribute = static_cast<std::uint8_t>((attribute & 0x8F) | ((colour & 7) << 4));
}

std::uint8_t TextAttribute() { return attribute; }

void WriteConsoleRaw(std::string_view text) {
  for (unsigned char c : text) WriteCharacter(c);
}

void WriteText(std::string_view text, const std::source_location&) {
  ActOnBreak();
  WriteConsoleRaw(text);
}

void WriteLine(std::string_view text, const std::source_location& where) {
  WriteText(text, where);
  WriteConsoleRaw("\r\n");
}

int GetKey() {
  for (;;) {
    ActOnBreak();
    const int code = platform::WaitKeyCode();
    // Catches a break that came during the wait. A negative code is not a key, so the loop reads
    // again.
    ActOnBreak();
    if (code >= 0) return code;
  }
}

bool KeyWaiting() { return platform::KeyCodeWaiting(); }

void Pause(int milliseconds) {
  // The test also keeps a negative value from turning into a huge unsigned pause.
  if (milliseconds > 0) platform::Pause(static_cast<unsigned>(milliseconds));
}

void WaitForKey() {
  // A 0 starts an extended key; reading on takes its second code as well, so none of it is left
  // for the next read.
  while (GetKey() == 0) {
  }
}

void EndProgramNormally() {
  // A break still pending here makes the run end with kExitBreak instead of kExitNormal.
  ActOnBreak();
  platform::EndProgram(platform::kExitNormal, platform::EndReason::Normal);
}

namespace {

void EraseLastCharacter(std::string& line, const std::source_location& where) {
  // The line must not be empty. The echo steps back, overwrites with a blank and steps back again.
  line.pop_back();
  WriteText("\b \b", where);
}

// One line as the user types it, echoed; Enter ends it.
std::string EditLine(const std::source_location& where) {
  std::string line;
  for (;;) {
    const int c = GetKey();
    switch (c) {
      case 0:
        GetKey();  // the scan code of an extended key: ignored with it
        break;
      case 13:
        WriteText("\r\n", where);
        previousLine = line;
        return line;
      case 8:
      case 19:  // Ctrl-S
        if (!line.empty()) EraseLastCharacter(line, where);
        break;
      case 27:
      case 1:  // Ctrl-A
        while (!line.empty()) EraseLastCharacter(line, where);
        break;
      case 4:  // Ctrl-D: one character of the previous line
      case 6:  // Ctrl-F: all the rest of it
        while (line.size() < previousLine.size() && line.size() < kLineEditorLimit) {
          // Recall goes by position: after "250", typing 1 and then Ctrl-D gives "15", and Ctrl-F
          // gives "150".
          const char next = previousLine[line.size()];
          line += next;
          WriteText(std::string_view(&next, 1), where);
          // Leaves the while loop, not the switch.
          if (c == 4) break;
        }
        break;
      default:
        if (c >= 32 && line.size() < kLineEditorLimit) {
          line += static_cast<char>(c);
          const char echo = static_cast<char>(c);
          WriteText(std::string_view(&echo, 1), where);
        }
    }
  }
}

}  // namespace

std::int16_t ReadIntegerLine(const std::source_location& where) {
  for (;;) {
    const std::string line = EditLine(where);
    std::size_t start = 0;
    while (start < line.size() && platform::IsTokenSeparator(static_cast<unsigned char>(line[start]))) ++start;
    if (start == line.size()) continue;  // nothing but blanks: the next line is read
    std::size_t end = start;
    while (end < line.size() && static_cast<unsigned char>(line[end]) > 32) ++end;
    // Only the first word counts, cut to the stored length before conversion: from "  12 7" start
    // is 2, end is 4 and "12" is converted.
    const std::size_t stored = std::min<std::size_t>(end - start, platform::kStoredTokenLength);
    const platform::IntegerToken token = platform::ConvertIntegerToken(std::string_view(line).substr(start, stored));
    if (!token.valid) platform::RunTimeError(platform::kInvalidNumericFormat, where);
    return static_cast<std::int16_t>(token.value);
  }
}
