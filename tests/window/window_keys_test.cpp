// Keys typed into a real window on a desktop (Xvfb with openbox): bursts typed as fast as a
// tool can type reach the program whole and in order, at the Level prompt and in a catalogue;
// a German layout's AltGr characters arrive as their PC codes; the Ctrl-Break chord for
// keyboards without Pause. The program lists every key code it takes (MORVETH_KEY_LOG).
// Skipped where Xvfb, xdotool or openbox is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"
#include "window_run.h"

namespace {

using namespace std::chrono_literals;
using test::WindowOnADesktop;

class WindowKeys : public WindowOnADesktop {
 protected:
  void LaunchLoggingKeys() {
    LaunchOptions options;
    options.logKeys = true;
    Launch(options);
  }
  // Types `text` with no delay between the keys, as a paste or a typing tool does.
  void TypeBurst(const std::string& text) { ASSERT_EQ(XDoTool({"type", "--delay", "0", text}).exitCode, 0); }
  // Waits until the program has taken `count` codes in all; returns those after the first `from`.
  std::vector<int> CodesTaken(std::size_t from, std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    std::vector<int> codes = KeyCodesTaken();
    while (codes.size() < count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(20ms);
      codes = KeyCodesTaken();
    }
    return std::vector<int>(codes.begin() + std::min(from, codes.size()), codes.end());
  }
  static std::vector<int> CodesOf(const std::string& text) { return std::vector<int>(text.begin(), text.end()); }
};

// Digits with runs of the same key, which SDL takes for a held key's repeats.
std::string Digits(std::mt19937& random) {
  std::string digits;
  while (digits.size() < 32) {
    const char digit = static_cast<char>('0' + random() % 10);
    digits.append(std::min<std::size_t>(1 + random() % 3, 32 - digits.size()), digit);
  }
  return digits;
}

TEST_F(WindowKeys, BurstsAtTheLevelPromptArriveWhole) {
  LaunchLoggingKeys();
  Keys({"Return", "s"});
  std::size_t taken = CodesTaken(0, 2).size();
  ASSERT_EQ(taken, 2u) << Output();
  std::mt19937 random(11);
  for (int run = 0; run < 10; ++run) {
    const std::string digits = Digits(random);
    TypeBurst(digits);
    EXPECT_EQ(CodesTaken(taken, taken + 32), CodesOf(digits)) << "run " << run << ": " << digits;
    EXPECT_TRUE(ScreenshotBecomes(HeadlessPicture("<Enter>s" + digits))) << "run " << run << ": the line echoed";
    Keys({"Escape"});  // the line editor clears the line
    taken += 33;
    ASSERT_EQ(CodesTaken(taken - 1, taken).size(), 1u);
  }
  CloseWindow();
  EXPECT_EQ(ExitCode(), 255);
  EXPECT_EQ(Complaints(), "");
}

// 30 keys the catalogue does not list, each owing it two more showings, and then 31 X: back in
// the main menu if every key arrived, still in the catalogue if an X was lost, ended by the
// last X in the main menu if another key was.
TEST_F(WindowKeys, BurstsInACatalogueArriveWhole) {
  LaunchLoggingKeys();
  Keys({"Return"});
  const std::string menu = HeadlessPicture("<Enter>");
  ASSERT_TRUE(ScreenshotBecomes(menu));
  std::size_t taken = CodesTaken(0, 1).size();
  std::mt19937 random(12);
  const std::string unlisted = "ijklnopqrtuvwyz0123456789";
  for (int run = 0; run < 10; ++run) {
    Keys({"m"});
    ++taken;
    std::string burst;
    for (int i = 0; i < 30; ++i) burst += unlisted[random() % unlisted.size()];
    burst += std::string(31, 'x');
    TypeBurst(burst);
    EXPECT_EQ(CodesTaken(taken - 1, taken + burst.size()), CodesOf("m" + burst)) << "run " << run;
    taken += burst.size();
    EXPECT_TRUE(ScreenshotBecomes(menu)) << "run " << run << ": not back in the main menu";
    ASSERT_FALSE(morveth_->Wait(0ms).has_value()) << "run " << run << ": the program ended";
  }
  Keys({"x"});
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_EQ(Complaints(), "");
}

// The characters a German keyboard types with AltGr and Shift, by what they are.
TEST_F(WindowKeys, AGermanLayoutsCharactersArriveAsTheirPcCodes) {
  ASSERT_EQ(
      test::RunProcess("/usr/bin/env", {"DISPLAY=" + server_->display(), "setxkbmap", "de"}, output_.path()).exitCode,
      0)
      << "setxkbmap (Debian package x11-xkb-utils) with the German layout (xkb-data)";
  LaunchLoggingKeys();
  Keys({"Return", "s"});
  ASSERT_EQ(CodesTaken(0, 2).size(), 2u);
  // AltGr-Q @, AltGr-7 {, AltGr and the <> key |, Shift-3 §, the Ä key ä, AltGr-E € (none in
  // the PC's characters: nothing), the dead ^ (AltGr and the Ä key) and then a: â.
  Keys({"ISO_Level3_Shift+q", "ISO_Level3_Shift+7", "ISO_Level3_Shift+less", "shift+3", "adiaeresis",
        "ISO_Level3_Shift+e", "dead_circumflex", "a", "Return"});
  EXPECT_EQ(CodesTaken(2, 2 + 7), (std::vector<int>{'@', '{', '|', 21, 132, 131, 13}));
  // A number that is not one: run-time error 106, shown until a key.
  Keys({"space"});
  EXPECT_EQ(ExitCode(), 106);
}

TEST_F(WindowKeys, CtrlAltBIsCtrlBreakForKeyboardsWithoutPause) {
  LaunchLoggingKeys();
  Keys({"Return"});
  ASSERT_EQ(CodesTaken(0, 1), (std::vector<int>{13})) << "the main menu";
  Keys({"ctrl+alt+b"});
  EXPECT_EQ(ExitCode(), 255);
  EXPECT_EQ(CodesTaken(0, 1), (std::vector<int>{13})) << "Ctrl-Break gives the program no code of its own";
}

}  // namespace
