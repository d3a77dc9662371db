/*
 * Gives the codes a PC keyboard sends for extended, Alt and Ctrl keys, from fixed tables and
 * without state. The function-key and letter lookups need an argument in range; the punctuation
 * ones take any character and return 0 or a default result for one they do not know. The key
 * history runs some of these lookups over every key to turn a code back into a name.
 */
#include "platform/machine/pc_keys.h"

namespace platform {

const ExtendedKey kNavigationKeys[10] = {
    {"Home", {71, 71, 119, 151}},   {"Up", {72, 72, 141, 152}},    {"PgUp", {73, 73, 132, 153}},
    {"Left", {75, 75, 115, 155}},   {"Right", {77, 77, 116, 157}}, {"End", {79, 79, 117, 159}},
    {"Down", {80, 80, 145, 160}},   {"PgDn", {81, 81, 118, 161}},  {"Insert", {82, 82, 146, 162}},
    {"Delete", {83, 83, 147, 163}},
};

const ExtendedKey kKeypadOperators[4] = {
    {"Keypad/", {0, 0, 149, 164}},
    {"Keypad*", {0, 0, 150, 55}},
    {"Keypad-", {0, 0, 142, 74}},
    {"Keypad+", {0, 0, 144, 78}},
};

const ExtendedKey kKeypadCentre = {"Keypad5", {0, 0, 143, 0}};

std::uint8_t FunctionKeyScanCode(int number, KeyForm form) {
  constexpr int kFirst[4] = {59, 84, 94, 104};        // F1..F10
  constexpr int kEleventh[4] = {133, 135, 137, 139};  // F11; F12 follows
  const int f = static_cast<int>(form);
  // Each form has two runs of codes: with form 0, F10 is 59 + 10 - 1 = 68 and F12 is 133 + 12 - 11
  // = 134.
  return static_cast<std::uint8_t>(number <= 10 ? kFirst[f] + number - 1 : kEleventh[f] + number - 11);
}

std::uint8_t AltLetterScanCode(int letter) {
  constexpr std::uint8_t kLetterScanCodes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  // Indexed from 0 for A to 25 for Z, so C (2) gives 46.
  return kLetterScanCodes[letter];
}

std::uint8_t AltPunctuationScanCode(char usKey) {
  // The top row gives codes of its own; the other keys give their own scan codes.
  constexpr std::string_view kTopRow = "1234567890-=";
  // The place in the row is the offset: '1' gives 120, '=' gives 131.
  if (const auto at = kTopRow.find(usKey); at != std::string_view::npos) return static_cast<std::uint8_t>(120 + at);
  struct Position {
    char key;
    std::uint8_t scanCode;
  };
  constexpr Position kOthers[] = {{'[', 26},  {']', 27}, {';', 39}, {'\'', 40}, {'`', 41},
                                  {'\\', 43}, {',', 51}, {'.', 52}, {'/', 53}};
  for (const Position& p : kOthers) {
    if (p.key == usKey) return p.scanCode;
  }
  return 0;
}

CtrlPunctuation CtrlPunctuationCode(char usKey) {
  switch (usKey) {
    case '2': return {kCtrlAt, true};
    // Ctrl with 6 and - gives the control codes of ^ and _, the shifted characters on those keys:
    // ^ is 94, and 94 - 64 = 30.
    case '6': return {30};
    case '-': return {31};
    case '[': return {27};
    case '\\': return {28};
    case ']': return {29};
    case ' ': return {32};
    default: return {};
  }
}

}  // namespace platform
