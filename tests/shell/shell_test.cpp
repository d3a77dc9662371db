#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

std::string Pad(const std::string& s) { return s + std::string(80 - s.size(), ' '); }

std::vector<std::string> Screen(const std::vector<std::string>& lines) {
  std::vector<std::string> rows;
  for (const auto& line : lines) rows.push_back(Pad(line));
  while (rows.size() < 25) rows.push_back(Pad(""));
  return rows;
}

const std::vector<std::string> kMainMenu = Screen({
    "",
    "",
    "",
    "     MORVETH",
    "            Version 2.00 ",
    "",
    "     Mandelbrot ........... M ",
    "     Julia ................ J ",
    "     Sierpinski Triangle .. S ",
    "     Bifurcation .......... B ",
    "     Exit ................. X ",
    "",
    "     Press a selection. ",
});

class Shell : public ::testing::Test {
 protected:
  // Runs the program headless on `keys` in a folder of its own, which it reads from (with or
  // without catalogue texts); snapshots land there too.
  test::ProcessResult Run(const std::string& keys) {
    return test::RunMorveth(
        {"--headless", "--dir", dir.path().string(), "--keys", keys, "--snapshots", dir.path().string()}, dir.path());
  }
  std::vector<std::string> Rows(const std::string& snapshot) { return test::SnapshotRows(dir.path(), snapshot); }
  std::string State(const std::string& snapshot) { return test::ReadFile(dir / (snapshot + ".state")); }
  void WriteCatalogues() {
    test::WriteFile(dir / "MAN.TXT", "Mandelbrot list\r\n");
    test::WriteFile(dir / "JUL.TXT", "Julia list\r\n");
  }
  test::TempDir dir;
};

TEST_F(Shell, TitleMenuAndFarewellFromEnterAndX) {
  const auto result = Run("<snap title><Enter><snap menu>x");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const auto title = Rows("title");
  ASSERT_EQ(title.size(), 25u);
  EXPECT_EQ(title[0], Pad(""));
  EXPECT_EQ(title[1], Pad(" MORVETH "));
  EXPECT_EQ(title[2], Pad(""));
  EXPECT_EQ(title[3], Pad("        QOR v. 2.0 "));
  EXPECT_EQ(title[4], Pad(""));
  EXPECT_NE(title[5], Pad(""));  // two credit lines
  EXPECT_NE(title[6], Pad(""));
  for (int r = 7; r < 25; ++r) EXPECT_EQ(title[r], Pad("")) << r;
  EXPECT_EQ(State("title"), "mode=text\ncursor=1,8\n");
  EXPECT_EQ(Rows("menu"), kMainMenu);
  EXPECT_EQ(State("menu"), "mode=text\ncursor=1,14\n");
  // The farewell clears the screen before the end.
  EXPECT_EQ(Rows("exit"), Screen({}));
  EXPECT_EQ(State("exit"), "mode=text\ncursor=1,1\n");
  const std::string attributes = test::ReadFile(dir / "exit.attr");
  EXPECT_EQ(attributes, std::string(2000, '\x07'));
}

TEST_F(Shell, LowerCaseKeysActLikeCapitals) {
  WriteCatalogues();
  struct Case {
    std::string key;
    std::string firstRow;  // of the screen the key leads to
  };
  const Case cases[] = {{"m", "Mandelbrot list"},
                        {"M", "Mandelbrot list"},
                        {"j", "Julia list"},
                        {"J", "Julia list"},
                        {"s", "Recursive Triangle Generator"}};
  for (const auto& c : cases) {
    Run("<Enter>" + c.key + "<snap after>");
    EXPECT_EQ(Rows("after")[0], Pad(c.firstRow)) << c.key;
  }
  Run("<Enter>b<snap after>");
  EXPECT_EQ(State("after").substr(0, 14), "mode=graphics\n");
  EXPECT_EQ(Run("<Enter>x").exitCode, 0);
}

TEST_F(Shell, AnUnlistedKeyRedrawsTheMenu) {
  const auto result = Run("<Enter>q7<F1><snap after>x");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(Rows("after"), kMainMenu);
}

TEST_F(Shell, RightArrowRedrawsThenOpensTheMandelbrotCatalogue) {
  // No catalogue file: the scan code 77 ("M") reaches the catalogue's file read.
  const auto missing = Run("<Enter><Right>");
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_TRUE(missing.err.starts_with("Runtime error 002 at ")) << missing.err;
  WriteCatalogues();
  Run("<Enter><Right><snap after>");
  EXPECT_EQ(Rows("after")[0], Pad("Mandelbrot list"));
}

TEST_F(Shell, TheTitleTakesAnExtendedKeyWhole) {
  // Were the scan code of Right left waiting, the menu would read it as "M".
  const auto result = Run("<Right><snap after>x");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(Rows("after"), kMainMenu);
}

TEST_F(Shell, ExitCodes) {
  struct Case {
    std::string keys;
    int exitCode;
  };
  const Case cases[] = {
      {"<Enter>x", 0},
      {"<Enter>", 254},  // nothing left to type
      {"", 254},
      {"<Enter><Ctrl-Break>", 255},             // at the menu's key read
      {"<Ctrl-Break>", 255},                    // at the title's key read
      {"<Enter>x<wait 200><Ctrl-Break>", 255},  // during the farewell pause: at the normal end
      {"<Enter>x<wait 600><Ctrl-Break>", 0},    // the pause lasts 550 ms
      {"<Enter>m", 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.keys).exitCode, c.exitCode) << c.keys;
  }
}

TEST_F(Shell, CtrlBreakShowsACaretCAtTheCursor) {
  // Typed with the Enter, the break would act at the title screen's first write.
  Run("<Enter><wait 10><Ctrl-Break>");
  const auto rows = Rows("exit");
  EXPECT_EQ(rows[13], Pad("^C"));
  EXPECT_EQ(State("exit"), "mode=text\ncursor=1,15\n");
}

TEST_F(Shell, CommandLineMistakesAreOneLineAndExit64) {
  const std::vector<std::vector<std::string>> cases = {
      {"--frobnicate"},
      {"--headless", "--keys", "<Bogus>"},
      {"--keys", "x"},  // needs --headless
      {"--headless", "--scale", "2"},
      {"--headless", "--keys", "x", "--keys-file", "k"},
      {"--headless", "--keys-file", "/nonexistent/keys"},
      {"--headless", "--dir", "/nonexistent/folder"},
      {"--scale", "0"},
      {"--scale", "many"},
      {"--headless", "--keys", "x", "--gif", "huge"},
      {"--headless", "--keys", "<gif a/b>"},
      {"--fullscreen", "--windowed"},
      {"--aspect", "--no-aspect"},
      {"--headless", "--no-settings"},
      {"stray"},
  };
  for (const auto& args : cases) {
    const auto result = test::RunMorveth(args, dir.path());
    EXPECT_EQ(result.exitCode, 64) << args[0];
    EXPECT_FALSE(result.err.empty()) << args[0];
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "exit.png")) << "nothing started: " << args[0];
  }
}

TEST_F(Shell, VersionHelpAndKeysFromAFile) {
  EXPECT_EQ(test::RunMorveth({"--version"}, dir.path()).out, "morveth 2.00\n");
  const auto help = test::RunMorveth({"--help"}, dir.path());
  EXPECT_EQ(help.exitCode, 0);
  // For people: every option, the keys, how to quit and where to read more.
  for (const char* part : {"--headless", "--scale N", "--no-settings", "Main menu", "M Mandelbrot", "To quit, press X",
                           "Ctrl-Break", "The window's settings are kept in", "man morveth", "README.md"}) {
    EXPECT_NE(help.out.find(part), std::string::npos) << part << " is not in\n" << help.out;
  }
  EXPECT_EQ(help.out.find("Excludes"), std::string::npos) << help.out;
  EXPECT_EQ(help.out.find("INT"), std::string::npos) << help.out;
  test::WriteFile(dir / "keys", "<Enter>\r\nm\r\n<snap after>x\n");
  std::filesystem::create_directory(dir / "pictures");
  test::WriteFile(dir / "pictures" / "MAN.TXT", "Mandelbrot list\r\n");
  const auto result = test::RunMorveth({"--headless", "--keys-file", "keys", "--dir", "pictures"}, dir.path());
  EXPECT_EQ(result.exitCode, 254) << result.err;
  // Relative paths and the default snapshot folder are taken from where the program starts.
  EXPECT_EQ(Rows("after")[0], Pad("Mandelbrot list"));
  EXPECT_TRUE(std::filesystem::exists(dir / "exit.png"));
}

}  // namespace
