// The window's keyboard: SDL key and text events become the key codes of a PC keyboard.
//
// Printable characters come from SDL's text input, so the desktop's keyboard layout, Shift,
// Caps Lock, AltGr and dead keys all work; everything else is read from the key press itself:
// Enter 13, Esc 27, Backspace 8, Tab 9, Ctrl+letter 1..26, and the extended keys as 0 followed
// by the PC scan code (arrows, Home, End, PgUp, PgDn, Insert, Delete, F1..F12 with their
// Shift, Ctrl and Alt forms, Alt+letters and digits, the keypad). Alt with keypad digits types
// a character by its number, as on the PC.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

namespace platform::window {

// What one key press asks for.
struct KeyPress {
  enum class Action {
    Nothing,           // no code of its own (a modifier, or a combination the PC ignores)
    Codes,             // `codes` go to the keyboard buffer
    Text,              // the characters follow as text input
    Break,             // Ctrl-Break (Ctrl+Pause, or Ctrl+Scroll Lock as on the first PC keyboard)
    ToggleFullscreen,  // Alt+Enter
    Screenshot,        // PrintScreen: never reaches the program
    AltDigit,          // Alt held with a keypad digit: `codes[0]` is the digit
  };
  Action action = Action::Nothing;
  std::vector<std::uint8_t> codes;
  // Alt+key where the Alt may be AltGr (right Alt alone): if text input follows with another
  // character than the key's own, the text wins.
  bool maybeAltGr = false;

  bool operator==(const KeyPress&) const = default;
};

// The meaning of one key press by itself, from its key code (layout-dependent), scan code
// (physical position) and the modifier state.
KeyPress TranslateKey(SDL_Keycode key, SDL_Scancode scancode, std::uint16_t modifiers);

// Shift, Ctrl, Alt, the Windows keys and the locks: no key press of their own.
bool IsModifierKey(SDL_Scancode scancode);

// A character of text input as its code page 437 code; 0 when it has none (or is a control).
std::uint8_t TextToCode(char32_t character);

// One key event stream turned into what the program and the window must do. Feed it every key
// down, key up and text input event in order, and call EndOfEvents when the queue is empty.
class KeyboardTranslator {
 public:
  struct Output {
    KeyPress::Action action;  // Codes, Break, ToggleFullscreen or Screenshot
    std::vector<std::uint8_t> codes;
    bool repeat;  // made by the key repeat of a held key
  };

  std::vector<Output> KeyDown(SDL_Keycode key, SDL_Scancode scancode, std::uint16_t modifiers, bool repeat);
  std::vector<Output> KeyUp(SDL_Keycode key);
  std::vector<Output> TextInput(std::string_view utf8);
  std::vector<Output> EndOfEvents();

 private:
  std::vector<Output> TakePending();

  bool textAllowed_ = true;  // the text that follows belongs to a key that wants it
  bool lastRepeat_ = false;
  // Alt+key that may turn out to be AltGr: the codes wait for the text input that may follow.
  bool pending_ = false;
  KeyPress pendingPress_;
  SDL_Keycode pendingKey_ = SDLK_UNKNOWN;
  // Alt + keypad digits.
  bool altNumberActive_ = false;
  int altNumber_ = 0;
};

// A held key repeats as the PC's keyboard does by default: after half a second, 10.9 times a
// second. The desktop's own key repeat is not used.
class TypematicRepeat {
 public:
  static constexpr std::uint64_t kDelayMs = 500;
  static constexpr std::uint64_t kPeriodMs = 92;

  // A key went down at `now` (not a modifier, not the desktop's repeat): it is the one held.
  void Press(SDL_Scancode key, std::uint64_t now);
  // The codes the held key's press gave, as they come; they are what repeats.
  void AddCodes(std::span<const std::uint8_t> codes);
  void Release(SDL_Scancode key);  // nothing repeats once the held key is up
  void Forget();                   // the window lost the focus: the key's release will not be seen
  // The codes to type again at `now`, or none.
  std::span<const std::uint8_t> Due(std::uint64_t now);
  // When Due has codes next, or UINT64_MAX.
  std::uint64_t NextRepeat() const {
    return codes_.empty() ? std::numeric_limits<std::uint64_t>::max() : nextRepeat_;
  }

 private:
  SDL_Scancode key_ = SDL_SCANCODE_UNKNOWN;
  std::vector<std::uint8_t> codes_;
  std::uint64_t nextRepeat_ = 0;
};

}  // namespace platform::window
