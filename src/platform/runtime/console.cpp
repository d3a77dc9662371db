/*
 * Gives a program coloured text output, key reads and an edited input line on the text screen,
 * using the platform's writer and key buffer. The current colours live in the writer's attribute,
 * which the setters change one part at a time. A pending Ctrl-Break is acted on at writes, key
 * reads and the normal end, so loops built on GetKey can be ended by it.
 */
#include "platform/runtime/console.h"

#include <algorithm>

#include "platform/machine/exit_codes.h"
#include "platform/machine/platform.h"
#include "platform/runtime/integer_token.h"
#include "platform/runtime/runtime_error.h"
#include "platform/runtime/text_writer.h"

namespace {

constexpr int kLineEditorLimit = 126;

std::string previousLine;  // for Ctrl-D and Ctrl-F

// A pending Ctrl-Break ends the run here.
void ActOnBreak() {
  if (!platform::BreakPending()) return;
  platform::EmptyKeyBuffer();
  platform::WriteAtCursor("^C\r\n");
  platform::EndProgram(platform::kExitBreak, platform::EndReason::Break);
}

}  // namespace

void StartConsole() {
  using platform::video;
  const int cell = (video.cursorRow.load() * platform::kTextColumns + video.cursorColumn.load()) * 2;
  // Output goes on in the colours found at the cursor, but without their blink bit.
  platform::SetWriterAttribute(platform::PeekByte(video.text[cell + 1]) & 0x7F);
}

void ResetConsole() {
  platform::SetWriterAttribute(platform::kDefaultTextAttribute);
  previousLine.clear();
}

void ClearTextScreen() { platform::BlankScreen(); }

void SetForegroundColour(int colour) {
  // Only the low byte counts. 0..15 clears blinking and higher values set it: 20 gives foreground
  // 4 with bit 7 set.
  const int c = colour & 0xFF;
  const std::uint8_t attribute = platform::WriterAttribute();
  platform::SetWriterAttribute(c <= 15 ? static_cast<std::uint8_t>((attribute & 0x70) | c)
                                       : static_cast<std::uint8_t>((attribute & 0x70) | (c & 0x0F) | 0x80));
}

void SetBackgroundColour(int colour) {
  // 0x8F keeps the foreground and the blink bit; colour 9 wraps to background 1.
  platform::SetWriterAttribute(static_cast<std::uint8_t>((platform::WriterAttribute() & 0x8F) | ((colour & 7) << 4)));
}

std::uint8_t TextAttribute() { return platform::WriterAttribute(); }

void WriteText(std::string_view text) {
  ActOnBreak();
  platform::WriteAtCursor(text);
}

void WriteLine(std::string_view text) {
  WriteText(text);
  platform::WriteAtCursor("\r\n");
}

int GetKey() {
  for (;;) {
    ActOnBreak();
    const int code = platform::TakeKeyCode();
    // Checked again because a break may arrive while the key is being read; it must win over the
    // key.
    ActOnBreak();
    if (code >= 0) return code;
  }
}

bool KeyWaiting() { return platform::BufferHasKeyCode(); }

void Pause(int milliseconds) {
  // The test comes before the cast, which would turn -1 into a huge unsigned wait.
  if (milliseconds > 0) platform::Sleep(static_cast<unsigned>(milliseconds));
}

void PassWholeTurns(int turnMilliseconds) {
  if (turnMilliseconds > 0) platform::LeapWholeTurns(static_cast<std::uint64_t>(turnMilliseconds));
}

void WaitForKey() {
  // A Ctrl-Break takes effect at the key read, so it ends this wait too.
  while (GetKey() == 0) {}
}

void EndProgramNormally() {
  ActOnBreak();
  platform::EndProgram(platform::kExitNormal, platform::EndReason::Normal);
}

namespace {

void EraseLastCharacter(std::string& line) {
  // Callers check that the line is not empty, as pop_back requires. The echo steps back,
  // overwrites with a blank and steps back again.
  line.pop_back();
  WriteText("\b \b");
}

// One line as the user types it, echoed; Enter ends it.
std::string EditLine() {
  std::string line;
  for (;;) {
    const int c = GetKey();
    switch (c) {
      case 0:
        GetKey();  // the scan code of an extended key: ignored with it
        break;
      case 13:
        WriteText("\r\n");
        previousLine = line;
        return line;
      case 8:
      case 19:  // Ctrl-S
        if (!line.empty()) EraseLastCharacter(line);
        break;
      case 27:
      case 1:  // Ctrl-A
        while (!line.empty()) EraseLastCharacter(line);
        break;
      case 4:  // Ctrl-D: one character of the previous line
      case 6:  // Ctrl-F: all the rest of it
        // Copying goes on from the current length, not from the start: with "12345" before and "9"
        // typed, Ctrl-F gives "92345".
        while (line.size() < previousLine.size() && line.size() < kLineEditorLimit) {
          const char next = previousLine[line.size()];
          line += next;
          WriteText(std::string_view(&next, 1));
          // Leaves only the while loop, after one character.
          if (c == 4) break;
        }
        break;
      default:
        if (c >= 32 && line.size() < kLineEditorLimit) {
          line += static_cast<char>(c);
          const char echo = static_cast<char>(c);
          WriteText(std::string_view(&echo, 1));
        }
    }
  }
}

}  // namespace

std::int16_t ReadIntegerLine(const std::source_location& where) {
  for (;;) {
    const std::string line = EditLine();
    std::size_t start = 0;
    while (start < line.size() && platform::IsTokenSeparator(static_cast<unsigned char>(line[start]))) ++start;
    if (start == line.size()) continue;  // nothing but blanks: the next line is read
    std::size_t end = start;
    while (end < line.size() && static_cast<unsigned char>(line[end]) > 32) ++end;
    // Only the first token is converted, cut to the stored length: "12 34" gives 12 and the rest
    // of the line is dropped.
    const std::size_t stored = std::min<std::size_t>(end - start, platform::kStoredTokenLength);
    const platform::IntegerToken token = platform::ConvertIntegerToken(std::string_view(line).substr(start, stored));
    if (!token.valid) platform::RunTimeError(platform::kInvalidNumericFormat, where);
    return static_cast<std::int16_t>(token.value);
  }
}
