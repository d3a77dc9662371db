#include "platform/backends/window/keyboard.h"

#include <array>

#include "platform/machine/cp437.h"
#include "platform/machine/pc_keys.h"

namespace platform::window {

namespace {

using Action = KeyPress::Action;

KeyPress Codes(std::initializer_list<std::uint8_t> codes) { return {Action::Codes, codes, false}; }
KeyPress Extended(int scanCode) { return Codes({0, static_cast<std::uint8_t>(scanCode)}); }
KeyPress Only(Action action) { return {action, {}, false}; }

using enum NavigationKey;

// Where the extended keys are on the desktop's keyboard.
struct KeyPosition {
  SDL_Scancode key;
  const ExtendedKey* pc;
};

constexpr KeyPosition kNavigationKeyPositions[] = {
    {SDL_SCANCODE_HOME, &Navigation(Home)},     {SDL_SCANCODE_UP, &Navigation(Up)},
    {SDL_SCANCODE_PAGEUP, &Navigation(PgUp)},   {SDL_SCANCODE_LEFT, &Navigation(Left)},
    {SDL_SCANCODE_RIGHT, &Navigation(Right)},   {SDL_SCANCODE_END, &Navigation(End)},
    {SDL_SCANCODE_DOWN, &Navigation(Down)},     {SDL_SCANCODE_PAGEDOWN, &Navigation(PgDn)},
    {SDL_SCANCODE_INSERT, &Navigation(Insert)}, {SDL_SCANCODE_DELETE, &Navigation(Delete)},
};

// The keypad's digit keys when they act as cursor keys (Num Lock off, or Shift with it on).
// Alt with a keypad digit types a character by number instead, so the Alt forms are unused.
constexpr KeyPosition kKeypadKeys[] = {
    {SDL_SCANCODE_KP_7, &Navigation(Home)},        {SDL_SCANCODE_KP_8, &Navigation(Up)},
    {SDL_SCANCODE_KP_9, &Navigation(PgUp)},        {SDL_SCANCODE_KP_4, &Navigation(Left)},
    {SDL_SCANCODE_KP_5, &kKeypadCentre},           {SDL_SCANCODE_KP_6, &Navigation(Right)},
    {SDL_SCANCODE_KP_1, &Navigation(End)},         {SDL_SCANCODE_KP_2, &Navigation(Down)},
    {SDL_SCANCODE_KP_3, &Navigation(PgDn)},        {SDL_SCANCODE_KP_0, &Navigation(Insert)},
    {SDL_SCANCODE_KP_PERIOD, &Navigation(Delete)},
};

// The keypad's operator keys: their characters come as text; Ctrl and Alt give extended codes.
constexpr KeyPosition kKeypadOperatorPositions[] = {
    {SDL_SCANCODE_KP_DIVIDE, &kKeypadOperators[0]},
    {SDL_SCANCODE_KP_MULTIPLY, &kKeypadOperators[1]},
    {SDL_SCANCODE_KP_MINUS, &kKeypadOperators[2]},
    {SDL_SCANCODE_KP_PLUS, &kKeypadOperators[3]},
};

// Alt with the keys of the top row and the punctuation keys, by position: the character of
// each position on a US keyboard.
struct UsKeyPosition {
  SDL_Scancode key;
  char usKey;
};
constexpr UsKeyPosition kPunctuationPositions[] = {
    {SDL_SCANCODE_1, '1'},           {SDL_SCANCODE_2, '2'},
    {SDL_SCANCODE_3, '3'},           {SDL_SCANCODE_4, '4'},
    {SDL_SCANCODE_5, '5'},           {SDL_SCANCODE_6, '6'},
    {SDL_SCANCODE_7, '7'},           {SDL_SCANCODE_8, '8'},
    {SDL_SCANCODE_9, '9'},           {SDL_SCANCODE_0, '0'},
    {SDL_SCANCODE_MINUS, '-'},       {SDL_SCANCODE_EQUALS, '='},
    {SDL_SCANCODE_LEFTBRACKET, '['}, {SDL_SCANCODE_RIGHTBRACKET, ']'},
    {SDL_SCANCODE_SEMICOLON, ';'},   {SDL_SCANCODE_APOSTROPHE, '\''},
    {SDL_SCANCODE_GRAVE, '`'},       {SDL_SCANCODE_BACKSLASH, '\\'},
    {SDL_SCANCODE_COMMA, ','},       {SDL_SCANCODE_PERIOD, '.'},
    {SDL_SCANCODE_SLASH, '/'},
};

template <std::size_t N>
const ExtendedKey* Find(const KeyPosition (&table)[N], SDL_Scancode key) {
  for (const KeyPosition& p : table) {
    if (p.key == key) return p.pc;
  }
  return nullptr;
}

// The letter a key stands for: the layout's letter, or the letter printed at its position
// when the layout has none there (a Greek or Cyrillic layout, say). -1: not a letter key.
int LetterOf(SDL_Keycode key, SDL_Scancode scancode) {
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<int>(key - SDLK_a);
  if (key > 0x7F && scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return scancode - SDL_SCANCODE_A;
  return -1;
}

bool IsTypewriterKey(SDL_Scancode scancode) {
  return (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_0) ||
         (scancode >= SDL_SCANCODE_SPACE && scancode <= SDL_SCANCODE_SLASH) || scancode == SDL_SCANCODE_NONUSBACKSLASH;
}

// Ctrl with a typewriter key that is not a letter: the few the PC gives a code for, by the
// key's character (the layout's, or the US one of its position).
KeyPress ControlPunctuation(SDL_Keycode key) {
  char usKey;
  switch (key) {
    case SDLK_AT: usKey = '2'; break;
    case SDLK_CARET: usKey = '6'; break;
    case SDLK_UNDERSCORE: usKey = '-'; break;
    default: usKey = key > 0 && key < 0x7F ? static_cast<char>(key) : '\0';
  }
  const CtrlPunctuation typed = CtrlPunctuationCode(usKey);
  if (typed.extended) return Extended(typed.code);
  return typed.code ? Codes({typed.code}) : Only(Action::Nothing);
}

}  // namespace

bool IsModifierKey(SDL_Scancode scancode) {
  return (scancode >= SDL_SCANCODE_LCTRL && scancode <= SDL_SCANCODE_RGUI) || scancode == SDL_SCANCODE_CAPSLOCK ||
         scancode == SDL_SCANCODE_NUMLOCKCLEAR || scancode == SDL_SCANCODE_MODE;
}

KeyPress TranslateKey(SDL_Keycode key, SDL_Scancode scancode, std::uint16_t modifiers) {
  const bool shift = modifiers & KMOD_SHIFT;
  const bool ctrl = modifiers & KMOD_CTRL;
  const bool alt = modifiers & KMOD_ALT;
  const bool numLock = modifiers & KMOD_NUM;
  const KeyForm form = FormOf(shift, ctrl, alt);

  switch (scancode) {
    case SDL_SCANCODE_PRINTSCREEN:
    case SDL_SCANCODE_SYSREQ: return Only(Action::Screenshot);
    case SDL_SCANCODE_PAUSE: return Only(ctrl ? Action::Break : Action::Nothing);
    case SDL_SCANCODE_SCROLLLOCK: return Only(ctrl ? Action::Break : Action::RecordGif);
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_RETURN2:
    case SDL_SCANCODE_KP_ENTER:
      if (alt) return Only(Action::ToggleFullscreen);
      return Codes({ctrl ? kCtrlEnterCode : kEnterCode});
    case SDL_SCANCODE_ESCAPE: return alt ? Extended(kAltEscape) : Codes({kEscapeCode});
    case SDL_SCANCODE_BACKSPACE:
      return alt ? Extended(kAltBackspace) : Codes({ctrl ? kCtrlBackspaceCode : kBackspaceCode});
    case SDL_SCANCODE_TAB:
      if (alt) return Extended(kAltTab);
      if (ctrl) return Extended(kCtrlTab);
      return shift ? Extended(kShiftTab) : Codes({kTabCode});
    default: break;
  }
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
    return Extended(FunctionKeyScanCode(scancode - SDL_SCANCODE_F1 + 1, form));
  }
  if (const ExtendedKey* f = Find(kNavigationKeyPositions, scancode)) return Extended(f->ScanCode(form));
  if (const ExtendedKey* f = Find(kKeypadKeys, scancode)) {
    if (alt && !ctrl) {
      if (scancode == SDL_SCANCODE_KP_PERIOD) return Only(Action::Nothing);
      const int digit = scancode == SDL_SCANCODE_KP_0 ? 0 : scancode - SDL_SCANCODE_KP_1 + 1;
      return {Action::AltDigit, {static_cast<std::uint8_t>(digit)}, false};
    }
    if (!ctrl && numLock != shift) return Only(Action::Text);  // the digit or point itself
    const int code = f->ScanCode(ctrl ? KeyForm::Ctrl : KeyForm::Plain);
    return code ? Extended(code) : Only(Action::Nothing);
  }
  if (const ExtendedKey* f = Find(kKeypadOperatorPositions, scancode)) {
    return form == KeyForm::Ctrl || form == KeyForm::Alt ? Extended(f->ScanCode(form)) : Only(Action::Text);
  }
  if (IsModifierKey(scancode)) return Only(Action::Nothing);

  if (modifiers & KMOD_MODE) return Only(Action::Text);  // AltGr reported as a mode switch
  // Ctrl-Break for keyboards without Pause and Scroll Lock, and a screenshot where the desktop
  // keeps PrintScreen for itself: chords the PC never gave a program, with the left Alt, which
  // is never AltGr.
  if (ctrl && (modifiers & KMOD_LALT)) {
    const int letter = LetterOf(key, scancode);
    if (letter == 'b' - 'a') return Only(Action::Break);
    if (letter == 's' - 'a') return Only(Action::Screenshot);
    if (letter == 'g' - 'a') return Only(Action::RecordGif);
  }
  if (ctrl && alt) return Only(Action::Text);  // AltGr reported as Ctrl+Alt
  if (!IsTypewriterKey(scancode)) return Only(ctrl || alt ? Action::Nothing : Action::Text);

  const int letter = LetterOf(key, scancode);
  if (alt) {
    KeyPress press = Only(Action::Nothing);
    if (scancode == SDL_SCANCODE_SPACE) {
      press = Codes({32});
    } else if (letter >= 0) {
      press = Extended(AltLetterScanCode(letter));
    } else {
      for (const auto& p : kPunctuationPositions) {
        if (p.key == scancode) press = Extended(AltPunctuationScanCode(p.usKey));
      }
    }
    // Right Alt alone may be AltGr, which types a character of its own.
    press.maybeAltGr = (modifiers & KMOD_RALT) && !(modifiers & KMOD_LALT);
    return press;
  }
  if (ctrl) {
    if (letter >= 0) return Codes({CtrlLetterCode(letter)});
    return ControlPunctuation(key);
  }
  return Only(Action::Text);
}

std::vector<KeyboardTranslator::Output> KeyboardTranslator::TakePending() {
  std::vector<Output> out;
  if (pending_) {
    pending_ = false;
    if (pendingPress_.action == Action::Codes) out.push_back({Action::Codes, pendingPress_.codes, lastRepeat_});
  }
  return out;
}

std::vector<KeyboardTranslator::Output> KeyboardTranslator::KeyDown(SDL_Keycode key, SDL_Scancode scancode,
                                                                    std::uint16_t modifiers, bool repeat) {
  std::vector<Output> out = TakePending();
  if (IsModifierKey(scancode)) return out;  // the text of the key that follows decides
  const KeyPress press = TranslateKey(key, scancode, modifiers);
  lastRepeat_ = repeat;
  textAllowed_ = press.action == Action::Text;
  if (press.action != Action::AltDigit) altNumberActive_ = false;
  switch (press.action) {
    case Action::Nothing:
      // Right Alt with a key that has no Alt code of its own: as AltGr it may type a character.
      if (press.maybeAltGr) {
        pending_ = true;
        pendingPress_ = press;
        pendingKey_ = key;
      }
      break;
    case Action::Text: break;
    case Action::Codes:
      if (press.maybeAltGr) {
        pending_ = true;
        pendingPress_ = press;
        pendingKey_ = key;
      } else {
        out.push_back({Action::Codes, press.codes, repeat});
      }
      break;
    case Action::AltDigit:
      if (!repeat) {
        altNumber_ = (altNumber_ * 10 + press.codes[0]) % 256;
        altNumberActive_ = true;
      }
      break;
    case Action::Break:
    case Action::ToggleFullscreen:
    case Action::Screenshot:
    case Action::RecordGif:
      if (!repeat) out.push_back({press.action, {}, false});
      break;
  }
  return out;
}

std::vector<KeyboardTranslator::Output> KeyboardTranslator::KeyUp(SDL_Keycode key) {
  std::vector<Output> out = TakePending();
  if ((key == SDLK_LALT || key == SDLK_RALT) && altNumberActive_) {
    if (altNumber_ != 0) out.push_back({Action::Codes, {static_cast<std::uint8_t>(altNumber_)}, false});
    altNumberActive_ = false;
  }
  if (!altNumberActive_) altNumber_ = 0;
  return out;
}

std::vector<KeyboardTranslator::Output> KeyboardTranslator::TextInput(std::string_view utf8) {
  const std::vector<char32_t> characters = DecodeUtf8(utf8);
  std::vector<Output> out;
  if (pending_) {
    pending_ = false;
    // The key's own character means the Alt was a plain Alt; another one was typed with AltGr.
    const bool own = characters.size() == 1 && characters[0] < 0x80 &&
                     (characters[0] == static_cast<char32_t>(pendingKey_) ||
                      (characters[0] >= 'A' && characters[0] <= 'Z' &&
                       characters[0] - 'A' + 'a' == static_cast<char32_t>(pendingKey_)));
    if (own) {
      out.push_back({Action::Codes, pendingPress_.codes, lastRepeat_});
      return out;
    }
  } else if (!textAllowed_) {
    return out;
  }
  for (char32_t c : characters) {
    if (const std::uint8_t code = TextToCode(c)) out.push_back({Action::Codes, {code}, lastRepeat_});
  }
  return out;
}

std::vector<KeyboardTranslator::Output> KeyboardTranslator::EndOfEvents() { return TakePending(); }

}  // namespace platform::window
