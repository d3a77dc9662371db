// The page's keyboard: browser key events as the PC's key codes, Alt with keypad digits, and
// the PC's key repeat.
#include "platform/backends/web/page_keys.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using platform::web::PageKeyboard;
using platform::web::PageKeyPress;
using platform::web::TranslatePageKey;

// The modifiers are separate bits, so the cases below can join them with |, as in kCtrl | kAlt.
constexpr int kShift = platform::web::kShiftKey, kCtrl = platform::web::kCtrlKey, kAlt = platform::web::kAltKey,
              kMeta = platform::web::kMetaKey, kAltGraph = platform::web::kAltGraphKey;

// One key press and what must come of it. `isBreak` stands last with a default, so a row names it
// just where it expects Ctrl-Break.
struct KeyCase {
  const char* what;
  // `key` is the character or key name the browser reports, in UTF-8, while `code` names the
  // physical key whatever the layout. The two can disagree: in AzertyCtrlA the key marked "a" sits
  // at KeyQ, and the expected code 1 follows the character.
  const char* key;
  const char* code;
  int modifiers;
  // A leading 0 marks an extended key: {0, 59} is one press of F1, not two keys. Empty together
  // with `isBreak` is the exception, as the page then takes the key although it gives no codes.
  std::vector<std::uint8_t> codes;  // empty: the browser keeps it
  bool isBreak = false;
};

class PageKey : public testing::TestWithParam<KeyCase> {};

// Calls the stateless translation alone, so a row can't depend on the one before it. What needs
// memory, such as Alt with keypad digits or a held key, is tested through PageKeyboard further
// down.
TEST_P(PageKey, GivesThePcsCodes) {
  const KeyCase& c = GetParam();
  const PageKeyPress press = TranslatePageKey(c.key, c.code, c.modifiers);
  EXPECT_EQ(press.codes, c.codes);
  EXPECT_EQ(press.isBreak, c.isBreak);
  // A press counts as taken when it gives codes or is a break. CtrlPause is taken with no codes,
  // and PauseAlone is not taken at all.
  EXPECT_EQ(press.Taken(), !c.codes.empty() || c.isBreak);
}

// The first string of each row becomes part of the test's name, so it must be unique and hold just
// letters, digits and underscores. Some rows show which field decides. Ctrl with a letter gives
// its place in the alphabet, so "Z" gives 26. The Greek chi has no such place, so KeyX is used
// instead and gives 24. Without modifiers, the UTF-8 bytes C3 A9 (e acute) become 130 in code page
// 437, while the euro sign has no place there and gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Keys, PageKey,
    testing::Values(
        // Characters as the layout types them.
        KeyCase{"Letter", "a", "KeyA", 0, {'a'}}, KeyCase{"ShiftedLetter", "A", "KeyA", kShift, {'A'}},
        KeyCase{"FrenchDigitKey", "\xC3\xA9", "Digit2", 0, {130}},
        KeyCase{"AltGraphCharacter", "@", "KeyQ", kAltGraph, {'@'}},
        KeyCase{"AltGraphAsCtrlAlt", "{", "Digit7", kCtrl | kAlt, {'{'}},
        KeyCase{"NotInTheCharacterSet", "\xE2\x82\xAC", "KeyE", kAltGraph, {}},
        KeyCase{"Space", " ", "Space", 0, {' '}}, KeyCase{"DeadKey", "Dead", "Quote", 0, {}},
        KeyCase{"IntlKey", "\\", "IntlBackslash", 0, {'\\'}},
        // Keys that type no character.
        KeyCase{"Enter", "Enter", "Enter", 0, {13}}, KeyCase{"CtrlEnter", "Enter", "Enter", kCtrl, {10}},
        KeyCase{"AltEnter", "Enter", "Enter", kAlt, {}}, KeyCase{"KeypadEnter", "Enter", "NumpadEnter", 0, {13}},
        KeyCase{"Escape", "Escape", "Escape", 0, {27}}, KeyCase{"AltEscape", "Escape", "Escape", kAlt, {0, 1}},
        KeyCase{"Backspace", "Backspace", "Backspace", 0, {8}},
        KeyCase{"CtrlBackspace", "Backspace", "Backspace", kCtrl, {127}},
        KeyCase{"AltBackspace", "Backspace", "Backspace", kAlt, {0, 14}}, KeyCase{"Tab", "Tab", "Tab", 0, {9}},
        KeyCase{"ShiftTab", "Tab", "Tab", kShift, {0, 15}}, KeyCase{"CtrlTab", "Tab", "Tab", kCtrl, {0, 148}},
        // Extended keys in their four forms.
        KeyCase{"F1", "F1", "F1", 0, {0, 59}}, KeyCase{"ShiftF1", "F1", "F1", kShift, {0, 84}},
        KeyCase{"CtrlF10", "F10", "F10", kCtrl, {0, 103}}, KeyCase{"F11", "F11", "F11", 0, {0, 133}},
        KeyCase{"AltF12", "F12", "F12", kAlt, {0, 140}}, KeyCase{"NoF13", "F13", "F13", 0, {}},
        KeyCase{"Up", "ArrowUp", "ArrowUp", 0, {0, 72}}, KeyCase{"CtrlHome", "Home", "Home", kCtrl, {0, 119}},
        KeyCase{"AltDelete", "Delete", "Delete", kAlt, {0, 163}},
        KeyCase{"ShiftRight", "ArrowRight", "ArrowRight", kShift, {0, 77}},
        // The keypad.
        KeyCase{"KeypadDigit", "7", "Numpad7", 0, {'7'}}, KeyCase{"KeypadHome", "Home", "Numpad7", 0, {0, 71}},
        KeyCase{"CtrlKeypad7", "Home", "Numpad7", kCtrl, {0, 119}}, KeyCase{"KeypadCentre", "Clear", "Numpad5", 0, {}},
        KeyCase{"CtrlKeypadCentre", "Clear", "Numpad5", kCtrl, {0, 143}},
        KeyCase{"KeypadPoint", ".", "NumpadDecimal", 0, {'.'}},
        KeyCase{"KeypadDelete", "Delete", "NumpadDecimal", 0, {0, 83}},
        KeyCase{"KeypadPlus", "+", "NumpadAdd", 0, {'+'}}, KeyCase{"CtrlKeypadPlus", "+", "NumpadAdd", kCtrl, {0, 144}},
        KeyCase{"AltKeypadStar", "*", "NumpadMultiply", kAlt, {0, 55}},
        // Ctrl and Alt with typewriter keys.
        KeyCase{"CtrlA", "a", "KeyA", kCtrl, {1}}, KeyCase{"CtrlShiftZ", "Z", "KeyZ", kCtrl | kShift, {26}},
        KeyCase{"CtrlBracket", "[", "BracketLeft", kCtrl, {27}}, KeyCase{"CtrlTwo", "2", "Digit2", kCtrl, {0, 3}},
        KeyCase{"CtrlSix", "6", "Digit6", kCtrl, {30}}, KeyCase{"CtrlSpace", " ", "Space", kCtrl, {32}},
        KeyCase{"CtrlSemicolon", ";", "Semicolon", kCtrl, {}}, KeyCase{"AltX", "x", "KeyX", kAlt, {0, 45}},
        KeyCase{"AltOne", "1", "Digit1", kAlt, {0, 120}}, KeyCase{"AltEquals", "=", "Equal", kAlt, {0, 131}},
        KeyCase{"AltBracket", "[", "BracketLeft", kAlt, {0, 26}}, KeyCase{"AltSpace", " ", "Space", kAlt, {' '}},
        KeyCase{"GreekAltX", "\xCF\x87", "KeyX", kAlt, {0, 45}}, KeyCase{"GreekCtrlX", "\xCF\x87", "KeyX", kCtrl, {24}},
        KeyCase{"AzertyCtrlA", "a", "KeyQ", kCtrl, {1}},
        // Ctrl-Break, and what is left to the browser.
        KeyCase{"CtrlPause", "Cancel", "Pause", kCtrl, {}, true},
        KeyCase{"CtrlScrollLock", "ScrollLock", "ScrollLock", kCtrl, {}, true},
        KeyCase{"PauseAlone", "Pause", "Pause", 0, {}}, KeyCase{"MetaC", "c", "KeyC", kMeta, {}},
        KeyCase{"ShiftAlone", "Shift", "ShiftLeft", kShift, {}},
        KeyCase{"PrintScreen", "PrintScreen", "PrintScreen", 0, {}}, KeyCase{"Unidentified", "Unidentified", "", 0, {}},
        KeyCase{"MalformedKey", "\xFF", "KeyA", 0, {}}),
    [](const auto& info) { return std::string(info.param.what); });

// Digits pressed under Alt are gathered and come out as one code from KeyUp when Alt is released.
// The last two arguments of KeyDown are the browser's repeat flag and the time in milliseconds.
TEST(PageKeyboard, AltWithKeypadDigitsTypesTheCharacterOfThatNumber) {
  PageKeyboard keyboard;
  EXPECT_TRUE(keyboard.KeyDown("Alt", "AltLeft", kAlt, false, 0).codes.empty());
  for (const char* digit : {"Numpad1", "Numpad3", "Numpad0"}) {
    // The key text is left empty on purpose: the digit must come from the physical key's name.
    const PageKeyPress press = keyboard.KeyDown("", digit, kAlt, false, 0);
    // Taken without codes: the browser must not act on the digit, yet the program gets nothing
    // until Alt goes up.
    EXPECT_TRUE(press.Taken());
    EXPECT_TRUE(press.codes.empty());
    EXPECT_TRUE(keyboard.KeyUp("", digit).empty());
  }
  // 1, 3 and 0 make 130. This release must also clear the number, or the digits 2, 5, 6 that
  // follow would make 130256, which is 208 modulo 256, and not the expected nothing.
  EXPECT_EQ(keyboard.KeyUp("Alt", "AltLeft"), std::vector<std::uint8_t>{130});
  // The number is taken modulo 256, and 0 types nothing.
  for (const char* digit : {"Numpad2", "Numpad5", "Numpad6"}) keyboard.KeyDown("", digit, kAlt, false, 0);
  // 256 modulo 256 is 0. The right Alt ends the number just as the left one does.
  EXPECT_TRUE(keyboard.KeyUp("Alt", "AltRight").empty());
  // Another key in between starts the number again.
  keyboard.KeyDown("", "Numpad6", kAlt, false, 0);
  // Without the restart, 6 and 5 would make 65 and type 'A'; with it just the 5 after this key
  // counts.
  keyboard.KeyDown("x", "KeyX", kAlt, false, 0);
  keyboard.KeyDown("", "Numpad5", kAlt, false, 0);
  EXPECT_EQ(keyboard.KeyUp("Alt", "AltLeft"), std::vector<std::uint8_t>{5});
}

// Time is passed in by the caller, so no test waits: NextRepeat tells when a repeat falls due and
// DueRepeat hands over its codes.
TEST(PageKeyboard, AHeldKeyRepeatsAtThePcsRateNotTheBrowsers) {
  using Repeat = platform::TypematicRepeat<int, 0>;
  // The largest time there is stands for "no repeat pending".
  constexpr auto kNever = std::numeric_limits<std::uint64_t>::max();
  PageKeyboard keyboard;
  EXPECT_EQ(keyboard.NextRepeat(), kNever);
  keyboard.KeyDown("a", "KeyA", 0, false, 1000);
  EXPECT_EQ(keyboard.NextRepeat(), 1000 + Repeat::kDelayMs);
  EXPECT_TRUE(keyboard.DueRepeat(1000 + Repeat::kDelayMs - 1).empty());
  // The browser's own repeats change nothing; a modifier going down neither.
  EXPECT_EQ(keyboard.KeyDown("a", "KeyA", 0, true, 1200).codes, std::vector<std::uint8_t>{'a'});
  // Shift goes down while "a" is held, and the next check still expects 'a' at its first due time,
  // neither 'A' nor a later moment.
  keyboard.KeyDown("Shift", "ShiftLeft", kShift, false, 1300);
  EXPECT_EQ(keyboard.DueRepeat(1000 + Repeat::kDelayMs), std::vector<std::uint8_t>{'a'});
  EXPECT_EQ(keyboard.NextRepeat(), 1000 + Repeat::kDelayMs + Repeat::kPeriodMs);
  // Another key takes over; letting go of the first changes nothing then.
  keyboard.KeyDown("ArrowDown", "ArrowDown", 0, false, 2000);
  // The arrow key is the held one by now, so this late release must not stop its repeat.
  keyboard.KeyUp("a", "KeyA");
  // An extended key repeats as the whole pair, since a lone 80 would read as the letter 'P'.
  EXPECT_EQ(keyboard.DueRepeat(2000 + Repeat::kDelayMs), (std::vector<std::uint8_t>{0, 80}));
  keyboard.KeyUp("ArrowDown", "ArrowDown");
  EXPECT_EQ(keyboard.NextRepeat(), kNever);
  // A key held when the page loses the keyboard stops.
  keyboard.KeyDown("b", "KeyB", 0, false, 3000);
  // After the page loses the keyboard, the key's release may never be reported to it, so the held
  // key has to be forgotten here.
  keyboard.Blur();
  EXPECT_TRUE(keyboard.DueRepeat(4000).empty());
  // A key that gives nothing does not repeat.
  keyboard.KeyDown("F13", "F13", 0, false, 5000);
  EXPECT_EQ(keyboard.NextRepeat(), kNever);
}

}  // namespace
