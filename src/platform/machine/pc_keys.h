// The PC keyboard's codes, for every backend that turns keys into them (key scripts, the
// window, …). An ordinary key gives its character code; an extended key gives 0 and then one of
// the scan codes below. Most extended keys have four forms: alone, with Shift, with Ctrl and
// with Alt, and a form the PC gives no code for is 0 here.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace platform {

enum class KeyForm { Plain = 0, Shift = 1, Ctrl = 2, Alt = 3 };

// As the PC decides: Alt before Ctrl before Shift.
constexpr KeyForm FormOf(bool shift, bool ctrl, bool alt) {
  return alt ? KeyForm::Alt : ctrl ? KeyForm::Ctrl : shift ? KeyForm::Shift : KeyForm::Plain;
}

struct ExtendedKey {
  std::string_view name;                  // as a key script writes it
  std::array<std::uint8_t, 4> scanCodes;  // by KeyForm
  constexpr std::uint8_t ScanCode(KeyForm form) const { return scanCodes[static_cast<int>(form)]; }
};

// The grey keys between the typewriter keys and the keypad; the keypad's digits give the same
// codes when they act as cursor keys.
enum class NavigationKey { Home, Up, PgUp, Left, Right, End, Down, PgDn, Insert, Delete };
extern const ExtendedKey kNavigationKeys[10];  // in NavigationKey order
constexpr const ExtendedKey& Navigation(NavigationKey key) { return kNavigationKeys[static_cast<int>(key)]; }

// The keypad's operator keys type their character; with Ctrl or Alt they give these.
extern const ExtendedKey kKeypadOperators[4];  // "/", "*", "-", "+"
// The keypad's 5 as a cursor key: a code only with Ctrl.
extern const ExtendedKey kKeypadCentre;

// F1..F12 (number 1..12).
std::uint8_t FunctionKeyScanCode(int number, KeyForm form);

// Alt with a letter (0 for A .. 25 for Z): the letter key's own scan code.
std::uint8_t AltLetterScanCode(int letter);
// Alt with another typewriter key, named by its character on a US keyboard ("1", "[", "/"…);
// 0 for a key without one.
std::uint8_t AltPunctuationScanCode(char usKey);

// Ctrl with another typewriter key, named by its character on a US keyboard: the character it
// types (Ctrl-[ is Esc), or Ctrl-2 (Ctrl-@), which types character 0 and so reads as the
// extended key kCtrlAt. A code of 0: the PC gives none.
struct CtrlPunctuation {
  std::uint8_t code = 0;
  bool extended = false;
};
CtrlPunctuation CtrlPunctuationCode(char usKey);

// The other extended keys.
constexpr std::uint8_t kAltEscape = 1;
constexpr std::uint8_t kCtrlAt = 3;  // Ctrl-@ types character 0, so it reads as an extended key
constexpr std::uint8_t kAltBackspace = 14;
constexpr std::uint8_t kShiftTab = 15;
constexpr std::uint8_t kCtrlTab = 148;
constexpr std::uint8_t kAltTab = 165;

// Character codes of the keys that type no printable character.
constexpr std::uint8_t kBackspaceCode = 8;
constexpr std::uint8_t kTabCode = 9;
constexpr std::uint8_t kCtrlEnterCode = 10;
constexpr std::uint8_t kEnterCode = 13;
constexpr std::uint8_t kEscapeCode = 27;
constexpr std::uint8_t kCtrlBackspaceCode = 127;
// Ctrl with a letter: 1 for A .. 26 for Z.
constexpr std::uint8_t CtrlLetterCode(int letter) { return static_cast<std::uint8_t>(letter + 1); }

// How key scripts name keys: the keys with names of their own, and the prefixes of an extended
// key's forms (by KeyForm).
struct NamedCode {
  std::string_view name;
  int code;
};
inline constexpr NamedCode kPlainKeys[] = {
    {"Enter", kEnterCode}, {"Esc", kEscapeCode}, {"Backspace", kBackspaceCode},
    {"Tab", kTabCode},     {"Space", ' '},       {"lt", '<'},
};
inline constexpr std::string_view kKeyFormPrefixes[4] = {"", "Shift-", "Ctrl-", "Alt-"};

}  // namespace platform
