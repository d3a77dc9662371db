// The 80x25 text screen as the console services describe it, written out plainly: the screen
// the program should show after a sequence of writes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz {

struct ConsoleModel {
  std::uint8_t cells[25][80][2];  // character, attribute
  int column = 0, row = 0;
  std::uint8_t attribute = 0x07;

  ConsoleModel() { Clear(); }
  void Clear();
  void Write(std::string_view text);
  void WriteLine(std::string_view text) {
    Write(text);
    Write("\r\n");
  }
  // An empty string when the program's text screen and cursor are these; otherwise the first
  // difference.
  std::string DifferenceFromScreen() const;
};

}  // namespace fuzz
