#include <gtest/gtest.h>

#include <string>

#include "platform/backends/headless/headless_backend.h"
#include "platform/machine/platform.h"
#include "platform/runtime/console.h"
#include "test_support.h"

namespace {

using platform::video;

char CellCharacter(int column, int row) { return static_cast<char>(video.text[(row * 80 + column) * 2]); }
int CellAttribute(int column, int row) { return video.text[(row * 80 + column) * 2 + 1]; }
std::string Row(int row) {
  std::string s;
  for (int c = 0; c < 80; ++c) s += CellCharacter(c, row);
  return s;
}
std::pair<int, int> Cursor() { return {video.cursorColumn.load(), video.cursorRow.load()}; }

// Bodies for the headless runs take their input from here.
std::string gText;

TEST(Console, WritesWrapAndControlCodesMoveTheCursor) {
  struct Case {
    std::string text;
    int column, row;  // cursor afterwards, 0-based
    std::string row0, row1;
  };
  const Case cases[] = {
      {"abc", 3, 0, "abc", ""},
      {"abc\r", 0, 0, "abc", ""},
      {"abc\n", 3, 1, "abc", ""},  // a line feed keeps the column
      {"abc\nd", 4, 1, "abc", "   d"},
      {"ab\b\bX", 1, 0, "Xb", ""},                             // backspace erases nothing
      {"\b\bX", 1, 0, "X", ""},                                // and stops at column 1
      {"a\tb", 3, 0, "a\tb", ""},                              // a tab is shown as its character
      {"a\ab", 2, 0, "ab", ""},                                // the bell is not shown
      {std::string(80, 'x'), 0, 1, std::string(80, 'x'), ""},  // wraps at once after column 80
      {std::string(81, 'x'), 1, 1, std::string(80, 'x'), "x"},
  };
  for (const auto& c : cases) {
    gText = c.text;
    test::RunHeadless("", [] {
      StartConsole();
      ClearTextScreen();
      WriteText(gText);
      platform::EndProgram(0, platform::EndReason::Normal);
    });
    EXPECT_EQ(Cursor(), std::make_pair(c.column, c.row)) << c.text;
    auto trimmed = [](std::string s) { return s.erase(s.find_last_not_of(' ') + 1); };
    EXPECT_EQ(trimmed(Row(0)), c.row0) << c.text;
    EXPECT_EQ(trimmed(Row(1)), c.row1) << c.text;
  }
}

TEST(Console, ScrollsUpFillingTheNewLineInTheCurrentAttribute) {
  test::RunHeadless("", [] {
    StartConsole();
    for (int i = 0; i < 26; ++i) WriteLine("line " + std::to_string(i));
    SetForegroundColour(14);
    SetBackgroundColour(1);
    WriteLine("last");
    platform::EndProgram(0, platform::EndReason::Normal);
  });
  // 27 lines: the first three have left the screen; the cursor sits on the empty bottom row.
  EXPECT_EQ(Row(0).substr(0, 6), "line 3");
  EXPECT_EQ(Row(23).substr(0, 4), "last");
  EXPECT_EQ(Row(24), std::string(80, ' '));
  EXPECT_EQ(CellAttribute(0, 24), 0x1E);
  EXPECT_EQ(CellAttribute(10, 24), 0x1E);
  EXPECT_EQ(CellAttribute(10, 22), 0x07);
  EXPECT_EQ(Cursor(), std::make_pair(0, 24));
}

TEST(Console, ColoursChangeOnlyTheirBitsAndBrightColoursBlink) {
  struct Case {
    int start, foreground, background;  // -1: not set
    int attribute;
  };
  const Case cases[] = {
      {0x07, 14, 1, 0x1E},      {0x1E, 4, -1, 0x14}, {0x07, -1, 9, 0x17},  // background keeps 3 bits
      {0x07, 16 + 2, -1, 0x82},                                            // above 15: blink
      {0x82, 3, -1, 0x03},                                                 // blink cleared again
      {0x07, 31, 2, 0xAF},                                                 // background keeps blink
  };
  static int foreground, background, start;
  for (const auto& c : cases) {
    start = c.start;
    foreground = c.foreground;
    background = c.background;
    const int attribute = test::RunHeadless("", [] {
      platform::PokeByte(video.text[1], static_cast<std::uint8_t>(start));
      StartConsole();
      if (foreground >= 0) SetForegroundColour(foreground);
      if (background >= 0) SetBackgroundColour(background);
      platform::EndProgram(TextAttribute(), platform::EndReason::Normal);
    });
    EXPECT_EQ(attribute, c.attribute) << c.start << " " << c.foreground << " " << c.background;
  }
}

TEST(Console, StartTakesTheAttributeUnderTheCursorWithoutBlink) {
  const int attribute = test::RunHeadless("", [] {
    platform::PokeByte(video.text[1], 0x9E);
    StartConsole();
    platform::EndProgram(TextAttribute(), platform::EndReason::Normal);
  });
  EXPECT_EQ(attribute, 0x1E);
}

TEST(Console, ClearFillsTheScreenInTheCurrentAttribute) {
  test::RunHeadless("", [] {
    StartConsole();
    WriteText("junk");
    SetBackgroundColour(1);
    ClearTextScreen();
    platform::EndProgram(0, platform::EndReason::Normal);
  });
  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ(video.text[2 * i], ' ');
    ASSERT_EQ(video.text[2 * i + 1], 0x17);
  }
  EXPECT_EQ(Cursor(), std::make_pair(0, 0));
}

TEST(Console, ExtendedKeysGiveZeroThenTheirScanCode) {
  static std::string codes;
  codes.clear();
  test::RunHeadless("a<Right><Insert><Delete><F1>", [] {
    for (;;) codes += std::to_string(GetKey()) + " ";
  });
  EXPECT_EQ(codes, "97 0 77 0 82 0 83 0 59 ");
}

TEST(Console, WaitForKeyTakesAnExtendedKeyWholeAndLeavesTheNext) {
  static int next;
  test::RunHeadless("<Up>z", [] {
    WaitForKey();
    next = GetKey();
    platform::EndProgram(0, platform::EndReason::Normal);
  });
  EXPECT_EQ(next, 'z');
}

TEST(Console, CtrlBreakActsAtTheNextKeyReadOrWrite) {
  struct Case {
    std::string script;
    void (*body)();
    int exitCode;
    std::string shown;  // the screen's first row
  };
  const Case cases[] = {
      // At the next key read: the keys typed before it are gone.
      {"ab<Ctrl-Break>",
       [] {
         for (;;) WriteText(std::string(1, static_cast<char>(GetKey())));
       },
       255, "^C"},
      // At a write; the pause itself does not act on it.
      {"<Ctrl-Break>",
       [] {
         Pause(100);
         if (KeyWaiting()) Pause(100);  // the code it leaves waiting
         WriteText("never shown");
         platform::EndProgram(1, platform::EndReason::Normal);
       },
       255, "^C"},
      // At the normal end.
      {"<Ctrl-Break>",
       [] {
         Pause(10);
         EndProgramNormally();
       },
       255, "^C"},
      {"",
       [] {
         Pause(10);
         EndProgramNormally();
       },
       0, ""},
  };
  for (const auto& c : cases) {
    const int code = test::RunHeadless(c.script, c.body);
    EXPECT_EQ(code, c.exitCode) << c.script;
    EXPECT_EQ(Row(0).substr(0, c.shown.size()), c.shown) << c.script;
  }
}

TEST(Console, TheHeadlessRunEndsWhenNothingIsLeftToType) {
  EXPECT_EQ(test::RunHeadless("ab",
                              [] {
                                for (;;) GetKey();
                              }),
            platform::kExitScriptDone);
  // Or when a minute passes after the last key.
  static std::uint64_t clock;
  EXPECT_EQ(test::RunHeadless("<wait 500>a",
                              [] {
                                for (;;) {
                                  clock = platform::Milliseconds();
                                  Pause(100);
                                }
                              }),
            platform::kExitScriptDone);
  EXPECT_EQ(clock, 60400u);
}

TEST(Console, KeysArriveAtTheirTypingTime) {
  static std::string seen;
  seen.clear();
  test::RunHeadless("a<wait 250>b<wait 100>c", [] {
    for (;;) {
      if (KeyWaiting()) seen += std::to_string(platform::Milliseconds()) + ":" + static_cast<char>(GetKey()) + " ";
      Pause(100);
    }
  });
  EXPECT_EQ(seen, "0:a 300:b 400:c ");
}

// The line editor, typed through the keyboard.
struct LineCase {
  std::string keys;
  int value;         // -1000: the run must stop with 106
  std::string echo;  // what the first screen row shows
};

std::int16_t gRead;

TEST(Console, ReadIntegerLineEditsAsTheUserTypes) {
  const LineCase cases[] = {
      {"42<Enter>", 42, "42"},
      {" 2 <Enter>", 2, " 2"},
      {"$2<Enter>", 2, "$2"},
      {"-$1F<Enter>", -31, "-$1F"},
      {"70000<Enter>", 4464, "70000"},  // the low 16 bits
      {"12 34<Enter>", 12, "12 34"},    // the rest of the line is dropped
      {"19<Backspace>2<Enter>", 12, "12"},
      {"19<Ctrl-S>3<Enter>", 13, "13"},
      {"999<Esc>7<Enter>", 7, "7"},
      {"999<Ctrl-A>8<Enter>", 8, "8"},
      {"<Backspace>5<Enter>", 5, "5"},               // nothing to erase
      {"4<Left><Up><F1><Home>2<Enter>", 42, "42"},   // extended keys are ignored whole
      {"4<Ctrl-Z><Ctrl-B><Tab>3<Enter>", 43, "43"},  // so are other control codes
      {"<Enter>   <Enter>9<Enter>", 9, ""},          // lines without a token are passed over
      {"12abc<Enter>", -1000, "12abc"},
      {std::string(31, '0') + "7x<Enter>", 7, std::string(31, '0') + "7x"},
  };
  for (const auto& c : cases) {
    gRead = -999;
    const int code = test::RunHeadless(c.keys, [] {
      StartConsole();
      gRead = ReadIntegerLine();
      platform::EndProgram(0, platform::EndReason::Normal);
    });
    if (c.value == -1000) {
      EXPECT_EQ(code, 106) << c.keys;
    } else {
      EXPECT_EQ(code, 0) << c.keys;
      EXPECT_EQ(gRead, c.value) << c.keys;
    }
    EXPECT_EQ(Row(0).substr(0, c.echo.size()), c.echo) << c.keys;
  }
}

TEST(Console, ReadIntegerLineKeepsAtMost126CharactersAndMovesToTheNextLine) {
  const int code = test::RunHeadless(std::string(130, '1') + "<Backspace><Backspace>22<Enter>", [] {
    StartConsole();
    gRead = ReadIntegerLine();
    platform::EndProgram(0, platform::EndReason::Normal);
  });
  EXPECT_EQ(code, 106);  // 32 digits of ones: beyond any integer
  int ones = 0;
  for (int r = 0; r < 2; ++r)
    for (char ch : Row(r)) ones += ch == '1';
  EXPECT_EQ(ones, 124);
  EXPECT_EQ(Row(1).substr(44, 2), "22");
  EXPECT_EQ(Row(2).substr(0, 17), "Runtime error 106");  // on the line after the typed one
  EXPECT_EQ(Cursor(), std::make_pair(0, 3));
}

TEST(Console, CtrlDAndCtrlFRecallThePreviousLine) {
  static std::int16_t first, second, third;
  const int code = test::RunHeadless("1234<Enter><Ctrl-D><Ctrl-D>9<Enter><Ctrl-F><Enter>", [] {
    StartConsole();
    first = ReadIntegerLine();
    second = ReadIntegerLine();
    third = ReadIntegerLine();
    platform::EndProgram(0, platform::EndReason::Normal);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(first, 1234);
  EXPECT_EQ(second, 129);
  EXPECT_EQ(third, 129);
}

}  // namespace
