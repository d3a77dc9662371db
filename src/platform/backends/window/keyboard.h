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

#include "platform/machine/cp437.h"
#include "platform/machine/typematic_repeat.h"

namespace platform::window {

// What one key press asks for.
struct KeyPress {
  enum class Action {
    Nothing,           // no code of its own (a modifier, or a combination the PC ignores)
    Codes,             // `codes` go to the keyboard buffer
    Text,              // the characters follow as text input
    Break,             // Ctrl-Break: Ctrl+Pause, Ctrl+Scroll Lock as on the first PC keyboard, or
                       // Ctrl + left Alt + B for keyboards with neither key
    ToggleFullscreen,  // Alt+Enter
    Screenshot,        // PrintScreen, or Ctrl + left Alt + S: never reaches the program
    RecordGif,         // Scroll Lock, or Ctrl + left Alt + G: starts or stops a GIF of the palette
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

using platform::TextToCode;

// One key event stream turned into what the program and the window must do. Feed it every key
// down, key up and text input event in order, and call EndOfEvents when the queue is empty.
class KeyboardTranslator {
 public:
  struct Output {
    KeyPress::Action action;  // Codes, Break, ToggleFullscreen, Screenshot or RecordGif
    std::vector<std::uint8_t> codes;
    bool repeat;  // made by the desktop's repeat of a held key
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

// The PC's key repeat, for the window's keys.
using TypematicRepeat = platform::TypematicRepeat<SDL_Scancode, SDL_SCANCODE_UNKNOWN>;

}  // namespace platform::window
