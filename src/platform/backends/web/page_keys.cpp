/*
 * Turns browser keyboard events into PC key codes in two layers. TranslatePageKey judges one press
 * by itself, as a list of tests in which the first match wins, so their order carries meaning:
 * named keys and keypad first, then AltGr text, then Alt and Ctrl, then plain text. PageKeyboard
 * calls it and adds what needs memory: the number being typed with Alt and the keypad, and the
 * repeat of the held key. KeyDown, KeyUp and Blur must all reach the same object, since a number
 * begun in KeyDown ends in one of the others.
 */
#include "platform/backends/web/page_keys.h"

#include "platform/machine/cp437.h"
#include "platform/machine/pc_keys.h"

namespace platform::web {

namespace {

PageKeyPress Codes(std::initializer_list<std::uint8_t> codes) { return {codes, false}; }
// A scan code of 0 stands for a combination without a code. It becomes an empty press, so Taken()
// is false and the browser keeps the key.
PageKeyPress Extended(std::uint8_t scanCode) { return scanCode ? Codes({0, scanCode}) : PageKeyPress{}; }
PageKeyPress Nothing() { return {}; }
// The codes stay empty; isBreak alone makes Taken() true.
PageKeyPress Break() { return {{}, true, false}; }

using enum NavigationKey;

// Where the extended keys are: the browser's names of the places on the keyboard.
struct KeyPlace {
  std::string_view code;
  const ExtendedKey* pc;
};

constexpr KeyPlace kNavigationPlaces[] = {
    {"Home", &Navigation(Home)},      {"ArrowUp", &Navigation(Up)},       {"PageUp", &Navigation(PgUp)},
    {"ArrowLeft", &Navigation(Left)}, {"ArrowRight", &Navigation(Right)}, {"End", &Navigation(End)},
    {"ArrowDown", &Navigation(Down)}, {"PageDown", &Navigation(PgDn)},    {"Insert", &Navigation(Insert)},
    {"Delete", &Navigation(Delete)},
};

// The keypad's digit keys as cursor keys (Num Lock off, or Shift with it on).
constexpr KeyPlace kKeypadPlaces[] = {
    {"Numpad7", &Navigation(Home)},
    {"Numpad8", &Navigation(Up)},
    {"Numpad9", &Navigation(PgUp)},
    {"Numpad4", &Navigation(Left)},
    {"Numpad5", &kKeypadCentre},
    {"Numpad6", &Navigation(Right)},
    {"Numpad1", &Navigation(End)},
    {"Numpad2", &Navigation(Down)},
    {"Numpad3", &Navigation(PgDn)},
    {"Numpad0", &Navigation(Insert)},
    {"NumpadDecimal", &Navigation(Delete)},
};

// Tied to kKeypadOperators by index: divide, multiply, subtract, add. Reordering that table would
// silently swap the scan codes here.
constexpr KeyPlace kKeypadOperatorPlaces[] = {
    {"NumpadDivide", &kKeypadOperators[0]},
    {"NumpadMultiply", &kKeypadOperators[1]},
    {"NumpadSubtract", &kKeypadOperators[2]},
    {"NumpadAdd", &kKeypadOperators[3]},
};

// The typewriter keys that are not letters, by place: their character on a US keyboard.
struct UsKeyPlace {
  std::string_view code;
  // '\0' marks a typewriter key without a US character: it still types text, but Alt with it gives
  // nothing unless the layout has a letter there.
  char usKey;
};
constexpr UsKeyPlace kPunctuationPlaces[] = {
    {"Digit1", '1'}, {"Digit2", '2'},    {"Digit3", '3'},         {"Digit4", '4'},       {"Digit5", '5'},
    {"Digit6", '6'}, {"Digit7", '7'},    {"Digit8", '8'},         {"Digit9", '9'},       {"Digit0", '0'},
    {"Minus", '-'},  {"Equal", '='},     {"BracketLeft", '['},    {"BracketRight", ']'}, {"Semicolon", ';'},
    {"Quote", '\''}, {"Backquote", '`'}, {"Backslash", '\\'},     {"Comma", ','},        {"Period", '.'},
    {"Slash", '/'},  {"Space", ' '},     {"IntlBackslash", '\0'},
};

template <class Place, std::size_t N>
const Place* Find(const Place (&table)[N], std::string_view code) {
  for (const Place& p : table) {
    if (p.code == code) return &p;
  }
  return nullptr;
}

constexpr std::string_view kModifierKeys[] = {
    "ShiftLeft", "ShiftRight", "ControlLeft", "ControlRight", "AltLeft", "AltRight", "MetaLeft", "MetaRight",
    "CapsLock",  "NumLock",    "ContextMenu", "OSLeft",       "OSRight", "Fn",       "FnLock",   "AltGraph"};

bool IsModifierKey(std::string_view code) {
  for (std::string_view m : kModifierKeys) {
    if (m == code) return true;
  }
  return false;
}

// The one character that `key` is, or 0 when it names a key ("Enter", "Dead", …).
char32_t CharacterOf(std::string_view key) {
  // Counts characters, not bytes: "é" is two bytes but one character, while "Enter" decodes to
  // five and gives 0.
  const std::vector<char32_t> characters = DecodeUtf8(key);
  return characters.size() == 1 ? characters[0] : 0;
}

// The letter a key stands for, 0 for A .. 25 for Z: the layout's letter, or the letter of its
// place when the layout has none there (a Greek or Cyrillic layout, say). -1: not a letter key.
int LetterOf(std::string_view key, std::string_view code) {
  const char32_t c = CharacterOf(key);
  if (c >= 'a' && c <= 'z') return static_cast<int>(c - 'a');
  if (c >= 'A' && c <= 'Z') return static_cast<int>(c - 'A');
  // Only a character beyond ASCII falls back on the place: "ф" on KeyA gives 0, as A does. An
  // ASCII sign on a letter's place gives -1, and so does "Dead", whose character is 0.
  if (c > 0x7F && code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
    return code[3] - 'A';
  }
  return -1;
}

bool IsTypewriterKey(std::string_view code) {
  return (code.size() == 4 && code.substr(0, 3) == "Key") || Find(kPunctuationPlaces, code) != nullptr;
}

PageKeyPress Text(std::string_view key) {
  // A character whose code comes out as 0 types nothing, and the key stays with the browser.
  const std::uint8_t code = TextToCode(CharacterOf(key));
  return code ? Codes({code}) : Nothing();
}

// F1 .. F12, or 0.
int FunctionKeyNumber(std::string_view code) {
  // The length test keeps code[1] within bounds and the number at two digits at most. "F12" runs
  // 1, then 12; "F13" is out of range, "F01" fails on its leading zero and "Fn" on its letter.
  if (code.size() < 2 || code.size() > 3 || code[0] != 'F') return 0;
  int number = 0;
  for (char c : code.substr(1)) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
  }
  return number >= 1 && number <= 12 && code[1] != '0' ? number : 0;
}

}  // namespace

PageKeyPress TranslatePageKey(std::string_view key, std::string_view code, int modifiers) {
  const bool shift = modifiers & kShiftKey;
  const bool ctrl = modifiers & kCtrlKey;
  const bool alt = modifiers & kAltKey;
  const KeyForm form = FormOf(shift, ctrl, alt);
  // Tested before all keys, so that shortcuts with Meta stay with the browser even on keys
  // translated below.
  if (modifiers & kMetaKey) return Nothing();

  if (code == "Pause" || code == "ScrollLock" || key == "Cancel") return ctrl ? Break() : Nothing();
  if (code == "Enter" || code == "NumpadEnter") {
    if (alt) return Nothing();
    return Codes({ctrl ? kCtrlEnterCode : kEnterCode});
  }
  if (code == "Escape") return alt ? Extended(kAltEscape) : Codes({kEscapeCode});
  if (code == "Backspace") {
    return alt ? Extended(kAltBackspace) : Codes({ctrl ? kCtrlBackspaceCode : kBackspaceCode});
  }
  if (code == "Tab") {
    if (alt) return Extended(kAltTab);
    if (ctrl) return Extended(kCtrlTab);
    return shift ? Extended(kShiftTab) : Codes({kTabCode});
  }
  if (const int number = FunctionKeyNumber(code)) return Extended(FunctionKeyScanCode(number, form));
  if (const KeyPlace* p = Find(kNavigationPlaces, code)) return Extended(p->pc->ScanCode(form));
  // Follows the navigation keys because these can also type text. Ctrl skips the text, so Ctrl
  // with a keypad digit is a cursor key even with Num Lock on.
  if (const KeyPlace* p = Find(kKeypadPlaces, code)) {
    // Num Lock on (and no Shift) gives the digit or point as the key's character.
    if (!ctrl && CharacterOf(key) != 0) return Text(key);
    // Shift is dropped here: with Num Lock on, it is what turned the digit into a cursor key, so
    // Shift+Numpad7 is plain Home.
    return Extended(p->pc->ScanCode(ctrl ? KeyForm::Ctrl : KeyForm::Plain));
  }
  if (const KeyPlace* p = Find(kKeypadOperatorPlaces, code)) {
    // The plain and Shift forms type the sign itself; only Ctrl and Alt need the scan code.
    return form == KeyForm::Ctrl || form == KeyForm::Alt ? Extended(p->pc->ScanCode(form)) : Text(key);
  }
  if (IsModifierKey(code)) return Nothing();

  // Must come before the Ctrl and Alt branches: a character typed with AltGr, such as "@" on a
  // German Q key, would otherwise be taken for a Ctrl or Alt combination.
  if (modifiers & kAltGraphKey) return Text(key);
  if (ctrl && alt) return Text(key);  // AltGr, as some systems report it
  // A key outside the typewriter block has no Ctrl or Alt code here, but may still type its
  // character.
  if (!IsTypewriterKey(code)) return ctrl || alt ? Nothing() : Text(key);

  // Both lookups can succeed: on a French layout the Semicolon place types "m", so letter is 12
  // and place is found too. The branches below test letter first, so the user's layout wins over
  // the US sign.
  const int letter = LetterOf(key, code);
  const UsKeyPlace* place = Find(kPunctuationPlaces, code);
  if (alt) {
    if (code == "Space") return Codes({' '});
    if (letter >= 0) return Extended(AltLetterScanCode(letter));
    return place && place->usKey ? Extended(AltPunctuationScanCode(place->usKey)) : Nothing();
  }
  if (ctrl) {
    if (letter >= 0) return Codes({CtrlLetterCode(letter)});
    // The sign is taken from the place, not from the layout. '\0' is passed when the place has no
    // US character, and a resulting code of 0 leaves the key to the browser.
    const CtrlPunctuation typed = CtrlPunctuationCode(place ? place->usKey : '\0');
    if (typed.extended) return Extended(typed.code);
    return typed.code ? Codes({typed.code}) : Nothing();
  }
  return Text(key);
}

// Numbers are positions in codes_ plus one, so an entry must never be removed or moved: a held key
// would change its number between Press and Release. Starting at 1 keeps clear of 0, the value
// given to TypematicRepeat as its template argument.
int PageKeyboard::KeyId(std::string_view code) {
  for (std::size_t i = 0; i < codes_.size(); ++i) {
    if (codes_[i] == code) return static_cast<int>(i + 1);
  }
  codes_.emplace_back(code);
  return static_cast<int>(codes_.size());
}

PageKeyPress PageKeyboard::KeyDown(std::string_view key, std::string_view code, int modifiers, bool repeat,
                                   std::uint64_t now) {
  // Leaving here also keeps a half-typed Alt number, which the reset further down would clear.
  if (IsModifierKey(code)) return {};  // the key that follows decides
  const bool altDigit = (modifiers & kAltKey) && !(modifiers & kCtrlKey) && code.size() == 7 &&
                        code.substr(0, 6) == "Numpad" && code[6] >= '0' && code[6] <= '9';
  if (altDigit) {
    if (!repeat) {
      // Taking the remainder at each digit gives the same result as taking it at the end, and
      // keeps the number within a byte: 3, 2, 1 runs 3, 32, 321 % 256 = 65. The browser's repeats
      // add no digit.
      altNumber_ = (altNumber_ * 10 + (code[6] - '0')) % 256;
      altNumberActive_ = true;
    }
    return {{}, false, true};  // the character comes when Alt is let go
  }
  // Another key abandons the number, so letting go of Alt afterwards types nothing.
  altNumberActive_ = false;
  altNumber_ = 0;
  PageKeyPress press = TranslatePageKey(key, code, modifiers);
  // The browser's repeats still return their codes, but must not restart the timing of repeat_.
  if (!repeat) {
    repeat_.Press(KeyId(code), now);
    repeat_.AddCodes(press.codes);
  }
  return press;
}

std::vector<std::uint8_t> PageKeyboard::KeyUp(std::string_view, std::string_view code) {
  std::vector<std::uint8_t> out;
  // Either Alt key ends the number. A result of 0, as from 0 or 256, types no character, but the
  // state is cleared all the same.
  if ((code == "AltLeft" || code == "AltRight") && altNumberActive_) {
    if (altNumber_ != 0) out.push_back(static_cast<std::uint8_t>(altNumber_));
    altNumberActive_ = false;
    altNumber_ = 0;
  }
  repeat_.Release(KeyId(code));
  return out;
}

// The release of Alt may go to another window, so a number left standing could be typed by a
// later, unrelated Alt.
void PageKeyboard::Blur() {
  repeat_.Forget();
  altNumberActive_ = false;
  altNumber_ = 0;
}

std::vector<std::uint8_t> PageKeyboard::DueRepeat(std::uint64_t now) {
  const auto codes = repeat_.Due(now);
  return {codes.begin(), codes.end()};
}

}  // namespace platform::web
