// The window's key mapping, without a display: SDL key codes and modifiers in, PC codes out.
#include "platform/backends/window/keyboard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::window::KeyboardTranslator;
using platform::window::KeyPress;
using platform::window::TextToCode;
using platform::window::TranslateKey;
using platform::window::TypematicRepeat;
using Action = KeyPress::Action;

struct KeyCase {
  const char* name;
  SDL_Keycode key;
  SDL_Scancode scancode;
  std::uint16_t modifiers;
  Action action;
  std::vector<std::uint8_t> codes;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyTable : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyTable, GivesThePcCodes) {
  const KeyCase& c = GetParam();
  const KeyPress press = TranslateKey(c.key, c.scancode, c.modifiers);
  EXPECT_EQ(press.action, c.action);
  EXPECT_EQ(press.codes, c.codes);
}

constexpr std::uint16_t kNone = KMOD_NONE;
constexpr std::uint16_t kShift = KMOD_LSHIFT;
constexpr std::uint16_t kCtrl = KMOD_LCTRL;
constexpr std::uint16_t kAlt = KMOD_LALT;
constexpr std::uint16_t kNum = KMOD_NUM;

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTable,
    testing::Values(
        // Printable keys come as text, whatever the layout makes of them.
        KeyCase{"a", SDLK_a, SDL_SCANCODE_A, kNone, Action::Text, {}},
        KeyCase{"Shift-a", SDLK_a, SDL_SCANCODE_A, kShift, Action::Text, {}},
        KeyCase{"digit", SDLK_5, SDL_SCANCODE_5, kNone, Action::Text, {}},
        KeyCase{"space", SDLK_SPACE, SDL_SCANCODE_SPACE, kNone, Action::Text, {}},
        // Control keys.
        KeyCase{"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, kNone, Action::Codes, {13}},
        KeyCase{"keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, kNum, Action::Codes, {13}},
        KeyCase{"Ctrl-Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, kCtrl, Action::Codes, {10}},
        KeyCase{"Esc", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, kNone, Action::Codes, {27}},
        KeyCase{"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, kNone, Action::Codes, {8}},
        KeyCase{"Ctrl-Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, kCtrl, Action::Codes, {127}},
        KeyCase{"Tab", SDLK_TAB, SDL_SCANCODE_TAB, kNone, Action::Codes, {9}},
        KeyCase{"Shift-Tab", SDLK_TAB, SDL_SCANCODE_TAB, kShift, Action::Codes, {0, 15}},
        // Ctrl with letters, by the layout's letter; with the few punctuation keys it has.
        KeyCase{"Ctrl-A", SDLK_a, SDL_SCANCODE_A, kCtrl, Action::Codes, {1}},
        KeyCase{"Ctrl-Shift-Z", SDLK_z, SDL_SCANCODE_Z, kCtrl | kShift, Action::Codes, {26}},
        KeyCase{"Ctrl-Z on a German layout", SDLK_z, SDL_SCANCODE_Y, KMOD_RCTRL, Action::Codes, {26}},
        KeyCase{"Ctrl-letter on a Cyrillic layout", 0x0444, SDL_SCANCODE_A, kCtrl, Action::Codes, {1}},
        KeyCase{"Ctrl-[", SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, kCtrl, Action::Codes, {27}},
        KeyCase{"Ctrl-2", SDLK_2, SDL_SCANCODE_2, kCtrl, Action::Codes, {0, 3}},
        KeyCase{"Ctrl-1 gives nothing", SDLK_1, SDL_SCANCODE_1, kCtrl, Action::Nothing, {}},
        // Cursor keys, with their Ctrl and Alt forms.
        KeyCase{"Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, kNone, Action::Codes, {0, 77}},
        KeyCase{"Left", SDLK_LEFT, SDL_SCANCODE_LEFT, kNone, Action::Codes, {0, 75}},
        KeyCase{"Up", SDLK_UP, SDL_SCANCODE_UP, kNone, Action::Codes, {0, 72}},
        KeyCase{"Down", SDLK_DOWN, SDL_SCANCODE_DOWN, kNone, Action::Codes, {0, 80}},
        KeyCase{"Home", SDLK_HOME, SDL_SCANCODE_HOME, kNone, Action::Codes, {0, 71}},
        KeyCase{"End", SDLK_END, SDL_SCANCODE_END, kNone, Action::Codes, {0, 79}},
        KeyCase{"PgUp", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, kNone, Action::Codes, {0, 73}},
        KeyCase{"PgDn", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, kNone, Action::Codes, {0, 81}},
        KeyCase{"Insert", SDLK_INSERT, SDL_SCANCODE_INSERT, kNone, Action::Codes, {0, 82}},
        KeyCase{"Delete", SDLK_DELETE, SDL_SCANCODE_DELETE, kNone, Action::Codes, {0, 83}},
        KeyCase{"Shift-Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, kShift, Action::Codes, {0, 77}},
        KeyCase{"Ctrl-Left", SDLK_LEFT, SDL_SCANCODE_LEFT, kCtrl, Action::Codes, {0, 115}},
        KeyCase{"Ctrl-PgUp", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, kCtrl, Action::Codes, {0, 132}},
        KeyCase{"Alt-Up", SDLK_UP, SDL_SCANCODE_UP, kAlt, Action::Codes, {0, 152}},
        // Function keys.
        KeyCase{"F1", SDLK_F1, SDL_SCANCODE_F1, kNone, Action::Codes, {0, 59}},
        KeyCase{"F10", SDLK_F10, SDL_SCANCODE_F10, kNone, Action::Codes, {0, 68}},
        KeyCase{"F11", SDLK_F11, SDL_SCANCODE_F11, kNone, Action::Codes, {0, 133}},
        KeyCase{"F12", SDLK_F12, SDL_SCANCODE_F12, kNone, Action::Codes, {0, 134}},
        KeyCase{"Shift-F5", SDLK_F5, SDL_SCANCODE_F5, kShift, Action::Codes, {0, 88}},
        KeyCase{"Ctrl-F1", SDLK_F1, SDL_SCANCODE_F1, kCtrl, Action::Codes, {0, 94}},
        KeyCase{"Alt-F10", SDLK_F10, SDL_SCANCODE_F10, kAlt, Action::Codes, {0, 113}},
        KeyCase{"Shift-F12", SDLK_F12, SDL_SCANCODE_F12, KMOD_RSHIFT, Action::Codes, {0, 136}},
        KeyCase{"Alt-F12", SDLK_F12, SDL_SCANCODE_F12, kAlt, Action::Codes, {0, 140}},
        // Alt with letters and the top row.
        KeyCase{"Alt-X", SDLK_x, SDL_SCANCODE_X, kAlt, Action::Codes, {0, 45}},
        KeyCase{"Alt-Q", SDLK_q, SDL_SCANCODE_Q, kAlt, Action::Codes, {0, 16}},
        KeyCase{"Alt-M", SDLK_m, SDL_SCANCODE_M, kAlt | kShift, Action::Codes, {0, 50}},
        KeyCase{"Alt-1", SDLK_1, SDL_SCANCODE_1, kAlt, Action::Codes, {0, 120}},
        KeyCase{"Alt-0", SDLK_0, SDL_SCANCODE_0, kAlt, Action::Codes, {0, 129}},
        KeyCase{"Alt-=", SDLK_EQUALS, SDL_SCANCODE_EQUALS, kAlt, Action::Codes, {0, 131}},
        KeyCase{"Alt-Esc", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, kAlt, Action::Codes, {0, 1}},
        // The keypad: digits with Num Lock on, cursor keys with it off (or with Shift).
        KeyCase{"keypad 8, Num Lock on", SDLK_KP_8, SDL_SCANCODE_KP_8, kNum, Action::Text, {}},
        KeyCase{"keypad 8, Num Lock off", SDLK_KP_8, SDL_SCANCODE_KP_8, kNone, Action::Codes, {0, 72}},
        KeyCase{"Shift-keypad 8, Num Lock on", SDLK_KP_8, SDL_SCANCODE_KP_8, kNum | kShift, Action::Codes, {0, 72}},
        KeyCase{"keypad 0, Num Lock off", SDLK_KP_0, SDL_SCANCODE_KP_0, kNone, Action::Codes, {0, 82}},
        KeyCase{"keypad point, Num Lock off", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, kNone, Action::Codes, {0, 83}},
        KeyCase{"keypad 5, Num Lock off", SDLK_KP_5, SDL_SCANCODE_KP_5, kNone, Action::Nothing, {}},
        KeyCase{"Ctrl-keypad 7", SDLK_KP_7, SDL_SCANCODE_KP_7, kCtrl | kNum, Action::Codes, {0, 119}},
        KeyCase{"keypad plus", SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, kNone, Action::Text, {}},
        KeyCase{"Ctrl-keypad minus", SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, kCtrl, Action::Codes, {0, 142}},
        KeyCase{"Alt-keypad 6", SDLK_KP_6, SDL_SCANCODE_KP_6, kAlt | kNum, Action::AltDigit, {6}},
        // What never reaches the program as codes.
        KeyCase{"Ctrl-Pause is Ctrl-Break", SDLK_PAUSE, SDL_SCANCODE_PAUSE, kCtrl, Action::Break, {}},
        KeyCase{
            "Ctrl-Scroll Lock is Ctrl-Break", SDLK_SCROLLLOCK, SDL_SCANCODE_SCROLLLOCK, KMOD_RCTRL, Action::Break, {}},
        KeyCase{"Pause alone", SDLK_PAUSE, SDL_SCANCODE_PAUSE, kNone, Action::Nothing, {}},
        KeyCase{"Ctrl-left Alt-B is Ctrl-Break", SDLK_b, SDL_SCANCODE_B, KMOD_RCTRL | kAlt, Action::Break, {}},
        KeyCase{"Ctrl-AltGr-B is the layout's", SDLK_b, SDL_SCANCODE_B, kCtrl | KMOD_RALT, Action::Text, {}},
        KeyCase{"Alt-B alone", SDLK_b, SDL_SCANCODE_B, kAlt, Action::Codes, {0, 48}},
        KeyCase{"PrintScreen", SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN, kNone, Action::Screenshot, {}},
        KeyCase{"Ctrl-left Alt-S is PrintScreen", SDLK_s, SDL_SCANCODE_S, kCtrl | kAlt, Action::Screenshot, {}},
        KeyCase{"Ctrl-left Alt-G records a GIF", SDLK_g, SDL_SCANCODE_G, kCtrl | kAlt, Action::RecordGif, {}},
        KeyCase{"Scroll Lock records a GIF", SDLK_SCROLLLOCK, SDL_SCANCODE_SCROLLLOCK, kNone, Action::RecordGif, {}},
        KeyCase{"Alt-Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, kAlt, Action::ToggleFullscreen, {}},
        KeyCase{"Shift alone", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, kShift, Action::Nothing, {}},
        KeyCase{"AltGr as a mode switch", SDLK_q, SDL_SCANCODE_Q, KMOD_MODE, Action::Text, {}}),
    [](const testing::TestParamInfo<KeyCase>& info) {
      std::string name;
      for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

// Runs a sequence of events and collects the codes that reach the keyboard buffer.
struct Typist {
  KeyboardTranslator translator;
  std::vector<int> codes;
  std::vector<Action> actions;
  std::vector<bool> repeats;

  void Take(const std::vector<KeyboardTranslator::Output>& outputs) {
    for (const auto& out : outputs) {
      actions.push_back(out.action);
      for (std::uint8_t c : out.codes) {
        codes.push_back(c);
        repeats.push_back(out.repeat);
      }
    }
  }
  void Down(SDL_Keycode key, SDL_Scancode scancode, std::uint16_t modifiers, bool repeat = false) {
    Take(translator.KeyDown(key, scancode, modifiers, repeat));
  }
  void Up(SDL_Keycode key) { Take(translator.KeyUp(key)); }
  void Text(const char* utf8) { Take(translator.TextInput(utf8)); }
  void End() { Take(translator.EndOfEvents()); }
};

TEST(KeyboardTranslator, TextOfAPrintableKeyIsItsCharacter) {
  Typist t;
  t.Down(SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT);
  t.Text("A");
  t.Down(SDLK_e, SDL_SCANCODE_E, kNone);
  t.Text("\xC3\xA9");  // é from a dead key or a French layout
  t.End();
  EXPECT_EQ(t.codes, (std::vector<int>{'A', 130}));
}

TEST(KeyboardTranslator, TextAfterAKeyWithACodeOfItsOwnIsDropped) {
  Typist t;
  t.Down(SDLK_q, SDL_SCANCODE_Q, kAlt);  // the X server still types "q" for Alt-Q
  t.Text("q");
  t.Down(SDLK_1, SDL_SCANCODE_1, kCtrl);  // Ctrl-1 has no code on the PC
  t.Text("1");
  t.End();
  EXPECT_EQ(t.codes, (std::vector<int>{0, 16}));
}

TEST(KeyboardTranslator, RightAltThatTypesACharacterIsAltGr) {
  Typist t;
  t.Down(SDLK_q, SDL_SCANCODE_Q, KMOD_RALT);
  t.Text("@");  // AltGr-Q on a German layout
  t.Down(SDLK_x, SDL_SCANCODE_X, KMOD_RALT);
  t.Text("x");  // right Alt that is a plain Alt
  t.Down(SDLK_m, SDL_SCANCODE_M, KMOD_RALT);
  t.End();  // no text at all: a plain Alt too
  EXPECT_EQ(t.codes, (std::vector<int>{'@', 0, 45, 0, 50}));
}

TEST(KeyboardTranslator, AltGrTypesOnKeysWithoutAnAltCode) {
  Typist t;
  t.Down(SDLK_LESS, SDL_SCANCODE_NONUSBACKSLASH, KMOD_RALT);
  t.Text("|");  // AltGr and the <> key on a German layout
  t.Down(SDLK_e, SDL_SCANCODE_E, KMOD_RALT);
  t.Text("\xE2\x82\xAC");  // AltGr-E: the euro sign, which the PC's characters lack
  t.Down(SDLK_LESS, SDL_SCANCODE_NONUSBACKSLASH, KMOD_RALT);
  t.End();  // no text: nothing, as the PC's Alt with that key
  t.Down(SDLK_3, SDL_SCANCODE_3, kShift);
  t.Text("\xC2\xA7");  // Shift-3 on a German layout: the section sign
  t.End();
  EXPECT_EQ(t.codes, (std::vector<int>{'|', 21}));
}

TEST(KeyboardTranslator, AltWithKeypadDigitsTypesByNumber) {
  Typist t;
  t.Down(SDLK_KP_1, SDL_SCANCODE_KP_1, kAlt | kNum);
  t.Up(SDLK_KP_1);
  t.Down(SDLK_KP_3, SDL_SCANCODE_KP_3, kAlt | kNum);
  t.Down(SDLK_KP_0, SDL_SCANCODE_KP_0, kAlt | kNum);
  t.Text("0");
  t.Up(SDLK_LALT);
  t.Down(SDLK_KP_3, SDL_SCANCODE_KP_3, kAlt);  // 3 0 0 wraps as on the PC: 300 - 256
  t.Down(SDLK_KP_0, SDL_SCANCODE_KP_0, kAlt);
  t.Down(SDLK_KP_0, SDL_SCANCODE_KP_0, kAlt);
  t.Up(SDLK_RALT);
  t.End();
  EXPECT_EQ(t.codes, (std::vector<int>{130, 44}));
}

TEST(KeyboardTranslator, RepeatsAreMarkedAndScreenshotsTakenOncePerPress) {
  Typist t;
  t.Down(SDLK_RIGHT, SDL_SCANCODE_RIGHT, kNone);
  t.Down(SDLK_RIGHT, SDL_SCANCODE_RIGHT, kNone, true);
  t.Down(SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN, kNone);
  t.Down(SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN, kNone, true);
  t.Down(SDLK_b, SDL_SCANCODE_B, kNone, true);
  t.Text("b");
  t.End();
  EXPECT_EQ(t.codes, (std::vector<int>{0, 77, 0, 77, 'b'}));
  EXPECT_EQ(t.repeats, (std::vector<bool>{false, false, true, true, true}));
  EXPECT_EQ(std::count(t.actions.begin(), t.actions.end(), Action::Screenshot), 1);
}

TEST(KeyboardTranslator, ModifierPressesDoNotSwallowTheTextThatFollows) {
  Typist t;
  t.Down(SDLK_z, SDL_SCANCODE_Z, kCtrl);
  t.Down(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, kShift);
  t.Text("Z");  // stray text after Ctrl-Z: still Ctrl-Z's
  t.Down(SDLK_z, SDL_SCANCODE_Z, kShift);
  t.Text("Z");
  t.End();
  EXPECT_EQ(t.codes, (std::vector<int>{26, 'Z'}));
}

TEST(TextToCode, MapsUnicodeToCodePage437) {
  EXPECT_EQ(TextToCode(U'a'), 'a');
  EXPECT_EQ(TextToCode(U'~'), '~');
  EXPECT_EQ(TextToCode(U'é'), 130);
  EXPECT_EQ(TextToCode(U'£'), 156);
  EXPECT_EQ(TextToCode(U'ß'), 225);
  EXPECT_EQ(TextToCode(U'§'), 21);  // the PC's pictures in the control codes' places
  EXPECT_EQ(TextToCode(U'¶'), 20);
  EXPECT_EQ(TextToCode(U'☺'), 1);
  EXPECT_EQ(TextToCode(U'⌂'), 127);
  EXPECT_EQ(TextToCode(U'\x7F'), 0);
  EXPECT_EQ(TextToCode(U'€'), 0);   // not in the PC's character set
  EXPECT_EQ(TextToCode(U'\t'), 0);  // controls come from key presses, not text
}

// The held key's codes again after half a second, then every 92 ms, until it is let go.
TEST(TypematicRepeat, RepeatsTheHeldKeysCodesAtThePcsRate) {
  TypematicRepeat repeat;
  const std::vector<std::uint8_t> rightArrow = {0, 77};
  repeat.Press(SDL_SCANCODE_RIGHT, 1000);
  EXPECT_EQ(repeat.NextRepeat(), UINT64_MAX);  // nothing to repeat before the press gave codes
  repeat.AddCodes(rightArrow);
  EXPECT_EQ(repeat.NextRepeat(), 1500u);
  EXPECT_TRUE(repeat.Due(1499).empty());
  const auto first = repeat.Due(1500);
  EXPECT_EQ(std::vector<std::uint8_t>(first.begin(), first.end()), rightArrow);
  EXPECT_TRUE(repeat.Due(1591).empty());
  EXPECT_FALSE(repeat.Due(1592).empty());
  repeat.Release(SDL_SCANCODE_LEFT);  // another key's release changes nothing
  EXPECT_FALSE(repeat.Due(1684).empty());
  repeat.Release(SDL_SCANCODE_RIGHT);
  EXPECT_TRUE(repeat.Due(5000).empty());
  EXPECT_EQ(repeat.NextRepeat(), UINT64_MAX);
}

// SDL marks presses of a fast burst as repeats; only the held key, held for the desktop's
// delay since a press SDL did not mark, is the desktop repeating it.
TEST(TypematicRepeat, TheDesktopRepeatsOnlyTheHeldKeyAfterItsDelay) {
  TypematicRepeat repeat;
  constexpr std::uint64_t kFloor = TypematicRepeat::kDesktopDelayFloorMs;
  EXPECT_FALSE(repeat.IsDesktopRepeat(SDL_SCANCODE_A, 1000));  // nothing held
  repeat.Press(SDL_SCANCODE_A, 1000);
  EXPECT_FALSE(repeat.IsDesktopRepeat(SDL_SCANCODE_A, 1001)) << "the same key again at once: typed";
  EXPECT_FALSE(repeat.IsDesktopRepeat(SDL_SCANCODE_B, 1000 + kFloor)) << "another key: typed";
  EXPECT_TRUE(repeat.IsDesktopRepeat(SDL_SCANCODE_A, 1000 + kFloor));
  // Marked presses of the burst do not start the hold again; a press SDL saw released does.
  repeat.Press(SDL_SCANCODE_A, 1002, true);
  EXPECT_TRUE(repeat.IsDesktopRepeat(SDL_SCANCODE_A, 1000 + kFloor));
  repeat.Press(SDL_SCANCODE_A, 1003, false);
  EXPECT_FALSE(repeat.IsDesktopRepeat(SDL_SCANCODE_A, 1000 + kFloor));
  // A marked press of a key other than the held one is that key's first.
  repeat.Press(SDL_SCANCODE_B, 2000, true);
  EXPECT_FALSE(repeat.IsDesktopRepeat(SDL_SCANCODE_B, 2001));
  EXPECT_TRUE(repeat.IsDesktopRepeat(SDL_SCANCODE_B, 2000 + kFloor));
  repeat.Release(SDL_SCANCODE_B);
  EXPECT_FALSE(repeat.IsDesktopRepeat(SDL_SCANCODE_B, 9000));
}

TEST(TypematicRepeat, CodesWithoutAHeldKeyAndAfterLostFocusDoNotRepeat) {
  TypematicRepeat repeat;
  const std::uint8_t a[] = {'a'};
  repeat.AddCodes(a);  // text with no key held (a modifier's, say)
  EXPECT_TRUE(repeat.Due(10000).empty());
  repeat.Press(SDL_SCANCODE_A, 0);
  repeat.AddCodes(a);
  repeat.Forget();
  EXPECT_TRUE(repeat.Due(10000).empty());
}

}  // namespace
