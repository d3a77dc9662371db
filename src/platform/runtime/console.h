// The console: the 80x25 text screen with its text attribute, the keyboard and the pause, as
// the program uses them (the program's own services: see platform.h for the two namespaces).
// Writes and key reads are where a pending Ctrl-Break takes effect. The cells themselves are
// written by platform/runtime/text_writer.h.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

#include "platform/machine/screen_title.h"  // what the screen shows, for pictures saved of it

// Bound to the screen at start: size from the display, attribute from the cell under the
// cursor (bit 7 cleared), Ctrl-Break armed.
void StartConsole();

void ClearTextScreen();
void SetForegroundColour(int colour);
void SetBackgroundColour(int colour);
std::uint8_t TextAttribute();

// Codes 7 (bell), 8 (left, not past column 1), 10 (down), 13 (column 1) act; every other code
// is shown. Below the last line the screen scrolls up in the current attribute.
void WriteText(std::string_view text);
// WriteText, then 13 and 10.
void WriteLine(std::string_view text = {});

// One key code: an extended key gives 0, then its scan code on the next call.
int GetKey();
bool KeyWaiting();
// Keys are compared after folding: "a" to "z" become capitals, every other code stays.
constexpr int FoldToUpperCase(int code) { return code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code; }
// The program's pause: nothing for 0 or less.
void Pause(int milliseconds);
// For a loop of pauses that is back where it was after every `turnMilliseconds`: passes over
// the whole turns in which nothing can happen, where time is virtual (platform::LeapWholeTurns).
void PassWholeTurns(int turnMilliseconds);

// A line typed by the user, edited as DOS does, read as an integer token. Lines without a
// token are passed over. The value is the low 16 bits of the token; a token that is no number
// stops the run with run-time error 106 located at `where`.
std::int16_t ReadIntegerLine(const std::source_location& where = std::source_location::current());

// Ends the run normally (exit code 0), unless a Ctrl-Break is pending.
[[noreturn]] void EndProgramNormally();

// The console's attribute and line-editor memory, back to the start of a run (for tests that
// run the program several times in one process).
void ResetConsole();

// Waits for one key press and discards it; an extended key is taken whole.
void WaitForKey();
