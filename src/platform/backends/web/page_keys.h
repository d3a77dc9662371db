// The page's keyboard: a browser's keyboard events (their `key`, `code` and modifier state) as
// the key codes of a PC keyboard.
//
// Printable characters come from `key`, so the user's keyboard layout, Shift, Caps Lock, AltGr
// and dead keys all work; everything else is read from the key itself (`code`, its place on
// the keyboard): Enter 13, Esc 27, Backspace 8, Tab 9, Ctrl+letter 1..26, and the extended keys
// as 0 followed by the PC scan code (arrows, Home, End, PgUp, PgDn, Insert, Delete, F1..F12
// with their Shift, Ctrl and Alt forms, Alt+letters and digits, the keypad). Alt with keypad
// digits types a character by its number, as on the PC. Ctrl+Pause (the browser's "Cancel")
// and Ctrl+Scroll Lock are Ctrl-Break. Keys with the Meta key (Command, Windows) held, and
// keys that give the PC nothing, are left to the browser.
//
// A held key repeats at the PC's rate (typematic_repeat.h); the browser's own repeats give
// codes only so that the page knows to keep them from the browser.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/typematic_repeat.h"

namespace platform::web {

struct PageKeyPress {
  std::vector<std::uint8_t> codes;
  bool isBreak = false;
  bool pending = false;  // the program's, but its code comes later (Alt + keypad digits)

  // Whether the browser must not have the key.
  bool Taken() const { return !codes.empty() || isBreak || pending; }
  bool operator==(const PageKeyPress&) const = default;
};

// The meaning of one key press by itself. Modifier bits as page.js passes them.
constexpr int kShiftKey = 1, kCtrlKey = 2, kAltKey = 4, kMetaKey = 8, kAltGraphKey = 16;
PageKeyPress TranslatePageKey(std::string_view key, std::string_view code, int modifiers);

// The keyboard of one page: the key presses, Alt with keypad digits, and the key repeat.
class PageKeyboard {
 public:
  // A key going down at `now`; `repeat` for the browser's own repeats.
  PageKeyPress KeyDown(std::string_view key, std::string_view code, int modifiers, bool repeat, std::uint64_t now);
  // The codes a key's release gives: the character typed as Alt + keypad digits.
  std::vector<std::uint8_t> KeyUp(std::string_view key, std::string_view code);
  // The page lost the keyboard: nothing held repeats.
  void Blur();
  // The held key's codes to type again at `now`, or none; when that is next (UINT64_MAX: never).
  std::vector<std::uint8_t> DueRepeat(std::uint64_t now);
  std::uint64_t NextRepeat() const { return repeat_.NextRepeat(); }

 private:
  int KeyId(std::string_view code);  // 1, 2, …: each `code` its number

  std::vector<std::string> codes_;
  TypematicRepeat<int, 0> repeat_;
  bool altNumberActive_ = false;
  int altNumber_ = 0;
};

}  // namespace platform::web
