// The text writer: characters into the screen's cells at the cursor, in the writer's attribute.
// Codes 7 (bell), 8 (left, not past column 1), 10 (down) and 13 (column 1) act; every other code
// is shown. After the last column the cursor moves to the start of the next line; below the
// last line the screen scrolls up and the new line is blank in the attribute. On the graphics
// screen the characters are the BIOS's 8x8 ones, in palette index 15 on index 0.
//
// Nothing here reads the keyboard: the console's Ctrl-Break checks sit on top of it, and the
// run-time error stop writes through it alone.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

std::uint8_t WriterAttribute();
void SetWriterAttribute(std::uint8_t attribute);

void WriteAtCursor(std::string_view text);
// The whole screen blank (text: in the attribute; graphics: index 0), the cursor home.
void BlankScreen();

}  // namespace platform
