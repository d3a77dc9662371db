// The page's keyboard: a browser's KeyboardEvent (its `key`, `code` and modifier state) as the
// key codes of a PC keyboard.
//
// Printable characters come from `key`, so the user's keyboard layout, Shift, Caps Lock, AltGr
// and dead keys all work; everything else is read from the key itself: Enter 13, Esc 27,
// Backspace 8, Tab 9, Ctrl+letter 1..26, and the extended keys as 0 followed by the PC scan
// code. Ctrl+Pause (the browser's "Cancel") is Ctrl-Break. Keys with the Meta (Command,
// Windows) key held are left to the browser.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace platform::web {

struct PageKeyPress {
  std::vector<std::uint8_t> codes;  // empty: not the program's; the browser keeps it
  bool isBreak = false;

  bool operator==(const PageKeyPress&) const = default;
};

class PageKeyboard {
 public:
  // Modifier bits as page.js passes them.
  static constexpr int kShift = 1, kCtrl = 2, kAlt = 4, kMeta = 8, kAltGraph = 16;

  PageKeyPress KeyDown(std::string_view key, std::string_view code, int modifiers);
  // The codes a key's release gives: the character typed as Alt + keypad digits.
  std::vector<std::uint8_t> KeyUp(std::string_view key, std::string_view code, int modifiers);

 private:
  bool altNumberActive_ = false;
  int altNumber_ = 0;
};

}  // namespace platform::web
