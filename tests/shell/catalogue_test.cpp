// The picture catalogues under headless key scripts: what the text screen shows, which
// pictures open, and how many X presses lead back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "shell/catalogues.h"
#include "support/test_support.h"

namespace {

enum class Which { Mandelbrot, Julia };

// Each case is a catalogue text and a key script. The exit code is checked for every case, the
// mode and rows only where a snapshot is expected.
struct CatalogueCase {
  const char* name;
  Which which;
  std::string text;  // the catalogue file; "-": there is none
  std::string script;
  int exitCode;  // 0: back to the main menu; 254: still waiting for a key
  // Snapshot "s" (taken where the script says, or "exit" after a run-time error): its mode
  // and rows that must match exactly.
  const char* mode = "text";
  // Row numbers count from 0. With no rows given, only the mode is compared.
  std::vector<std::pair<int, std::string>> rows = {};
};

void PrintTo(const CatalogueCase& c, std::ostream* os) { *os << c.name; }

std::string Lines(int from, int to) {
  std::string out;
  for (int i = from; i <= to; ++i) out += "Line " + std::to_string(i) + "\r\n";
  return out;
}

// Screen rows are 80 characters wide, so short texts gain trailing blanks; a longer text would be
// cut.
std::string Padded(std::string row) {
  row.resize(80, ' ');
  return row;
}

const std::string kMenu = "A Man\r\nX Back\r\n";

const std::vector<CatalogueCase> kCases = {
    {"EmptyCatalogueStillTakesKeys", Which::Mandelbrot, "", "<snap s>X", 0, "text", {{0, ""}, {1, ""}, {24, ""}}},
    {"Line80FillsARowAndLeavesOneEmpty",
     Which::Mandelbrot,
     std::string(85, 'a') + "\r\nnext\r\n",
     "<snap s>X",
     0,
     "text",
     {{0, std::string(80, 'a')}, {1, ""}, {2, "next"}}},
    {"ThirtyLinesScrollSix",
     Which::Mandelbrot,
     Lines(1, 30),
     "<snap s>X",
     0,
     "text",
     {{0, "Line 7"}, {23, "Line 30"}, {24, ""}}},
    {"BareLineFeedsAreOneLine",
     Which::Mandelbrot,
     "one\ntwo\nthree\n",
     "<snap s>X",
     0,
     "text",
     {{0, "one"}, {1, "   two"}, {2, "      three"}, {3, ""}}},
    {"Byte26EndsTheText",
     Which::Mandelbrot,
     "shown\r\n\x1ahidden\r\n",
     "<snap s>X",
     0,
     "text",
     {{0, "shown"}, {1, ""}}},
    {"XReturns", Which::Mandelbrot, kMenu, "X", 0},
    {"UnlistedKeyThenOneXShowsItAgain",
     Which::Mandelbrot,
     kMenu,
     "zX<snap s>",
     254,
     "text",
     {{0, "A Man"}, {1, "X Back"}}},
    {"UnlistedKeyThenTwoX", Which::Mandelbrot, kMenu, "zXX", 0},
    {"UpArrowOpensWhat", Which::Mandelbrot, kMenu, "<Up><snap s>XXX", 0, "graphics"},
    {"UpArrowThenOnlyOneX", Which::Mandelbrot, kMenu, "<Up>XX", 254},
    {"ThreeUnlistedKeysCostFourX", Which::Mandelbrot, kMenu, "q1zXXXX", 0},
    {"ThreeUnlistedKeysAndThreeX", Which::Mandelbrot, kMenu, "q1zXXX", 254},
    {"AfterAPictureOneX", Which::Mandelbrot, kMenu, "hXX", 0},
    {"AnExtendedKeyIsTwoUnlistedKeys", Which::Mandelbrot, kMenu, "<F1>XXX", 0},
    {"PicturesAndUnlistedKeysAddUp", Which::Mandelbrot, kMenu, "hXqhXXX", 0},
    {"JuliaIOpensJul8", Which::Julia, kMenu, "i<snap s>XX", 0, "graphics"},
    {"JuliaUnlistedKeyCostsAnX", Which::Julia, kMenu, "jXX", 0},
    {"JuliaUnlistedKeyAndOneX", Which::Julia, kMenu, "jX", 254},
    {"MissingCatalogueStopsOnTheTextScreen", Which::Julia, "-", "X", 2, "text", {{0, "Runtime error 002 at 0001:"}}},
};

void RunMandelbrotCatalogue() { MandelbrotCatalogue(); }
void RunJuliaCatalogue() { JuliaCatalogue(); }

class CatalogueTest : public testing::TestWithParam<CatalogueCase> {};

TEST_P(CatalogueTest, Script) {
  const CatalogueCase& c = GetParam();
  test::TempDir dir;
  // An empty text still creates an empty file; only "-" leaves it out, so that opening it fails.
  if (c.text != "-") test::WriteFile(dir / (c.which == Which::Mandelbrot ? "MAN.TXT" : "JUL.TXT"), c.text);
  // These two are the only picture files in the folder, so a key that opened another picture would
  // not find its file.
  test::WriteFile(dir / "What.qor", "5 3\r\n");
  test::WriteFile(dir / "Jul8.qor", "7 100\r\n");
  const std::filesystem::path snapshots = dir / "snapshots";
  std::filesystem::create_directory(snapshots);

  const std::filesystem::path previous = std::filesystem::current_path();
  // The catalogue functions are given no folder, so the test makes the temporary one current for
  // the run. It is restored before the early returns below and before dir goes out of scope.
  std::filesystem::current_path(dir.path());
  const int code =
      test::RunHeadless(c.script, c.which == Which::Mandelbrot ? RunMandelbrotCatalogue : RunJuliaCatalogue, snapshots);
  std::filesystem::current_path(previous);
  EXPECT_EQ(code, c.exitCode);

  // A run-time error ends the run before the script can take "s", so the screen at exit is
  // compared instead.
  const std::string snapshot = c.exitCode == 2 ? "exit" : "s";
  if (c.exitCode != 2 && c.script.find("<snap s>") == std::string::npos) return;
  const std::string state = test::ReadFile(snapshots / (snapshot + ".state"));
  // Only the first line of the state file counts here; the cursor position after it is ignored.
  EXPECT_EQ(state.substr(0, state.find('\n')), std::string("mode=") + c.mode);
  if (c.rows.empty()) return;
  const std::vector<std::string> rows = test::SnapshotRows(snapshots, snapshot);
  // Stops the test before the loop could index past the end of a short result.
  ASSERT_EQ(rows.size(), 25u);
  for (const auto& [row, expected] : c.rows) {
    if (c.exitCode == 2) {
      // The message goes on with a source line number, which changes whenever the code is edited,
      // so only the given beginning is compared.
      EXPECT_EQ(rows[row].substr(0, expected.size()), expected) << "row " << row;
    } else {
      EXPECT_EQ(rows[row], Padded(expected)) << "row " << row;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Scripts, CatalogueTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CatalogueCase>& info) {
                           return std::string(info.param.name);
                         });

// The catalogues that come with the program fit the screen and offer every letter of their keys.
TEST(StandardCatalogues, FitTheScreenAndEndWithX) {
  for (const char* name : {"MAN.TXT", "JUL.TXT"}) {
    const std::string text = test::ReadFile(std::filesystem::path(MORVETH_DATA_DIR) / name);
    int lines = 0;
    std::size_t start = 0;
    std::string last;
    while (start < text.size()) {
      const std::size_t end = text.find("\r\n", start);
      // This has to stop the test: with no line end found, end + 2 would wrap round to 1 and the
      // loop would start over from there without end.
      ASSERT_NE(end, std::string::npos) << name << ": every line ends in CR LF";
      const std::string line = text.substr(start, end - start);
      // 79 is the limit because a line of 80 fills its row and leaves an empty one below, as the
      // Line80 case shows.
      EXPECT_LT(line.size(), 80u) << name;
      EXPECT_EQ(line.find('\n'), std::string::npos) << name << ": a bare line feed";
      // A row of five dots between blanks marks a choice; the last such line is kept for the X
      // check.
      if (line.find(" ..... ") != std::string::npos) last = line;
      ++lines;
      start = end + 2;
    }
    // The line end after the last line moves on to one more row, so a 25th line would scroll the
    // first off the screen.
    EXPECT_LE(lines, 24) << name;
    EXPECT_NE(last.find("X ....."), std::string::npos) << name << ": the last choice is X";
    const std::string keys = std::string(name) == "MAN.TXT" ? "ABCDEFGH" : "ABCDEFGHI";
    for (const char key : keys) EXPECT_NE(text.find(std::string(1, key) + " ..... "), std::string::npos) << name << key;
  }
}

}  // namespace
