// The two picture loaders on small files: every pixel of the screen is compared.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "pictures/picture_files.h"
#include "platform/machine/platform.h"
#include "support/test_support.h"

namespace {

// FullFrame fills rows from the left, each taking 321 values, the last of them off the screen: a
// count of 642 covers exactly two rows. Mirrored fills columns of 100 values in rows 1 to 100 and
// repeats each point (x, y) at (320 - x, 200 - y), so the copy of column 0 falls off the screen.
enum class Loader { FullFrame, Mirrored };

// Both corners are inclusive, and where boxes overlap the later one wins.
struct Box {  // painted in order over a black screen
  int x0, y0, x1, y1, index;
};

struct LoaderCase {
  const char* name;
  Loader loader;
  // A record is a colour value and a repeat count, normally on one line ended by a carriage return
  // and line feed.
  std::string bytes;  // the picture file; "missing" cases write none
  bool missing = false;
  // Also decides what else the test checks: the video mode expected afterwards and whether the top
  // eight rows are compared.
  int exitCode = 0;  // 0: drawn, the palette menu left with X
  std::vector<Box> expected;
};

std::string Repeat(const std::string& line, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += line;
  return out;
}

// ShowPicture takes no arguments, so the test passes the file and the loader through these two
// variables, which must be set before the run starts.
std::string picturePath;
Loader pictureLoader;

void ShowPicture() {
  if (pictureLoader == Loader::FullFrame) {
    ShowFullFramePicture(picturePath);
  } else {
    ShowMirroredPicture(picturePath);
  }
}

// Pixels outside the boxes stay 0, so an expected screen also catches anything drawn where nothing
// should be. Boxes must lie within the screen, as the index is not checked.
std::array<std::uint8_t, platform::kVgaBytes> Painted(const std::vector<Box>& boxes) {
  std::array<std::uint8_t, platform::kVgaBytes> screen{};
  for (const Box& b : boxes)
    for (int y = b.y0; y <= b.y1; ++y)
      for (int x = b.x0; x <= b.x1; ++x) screen[y * 320 + x] = static_cast<std::uint8_t>(b.index);
  return screen;
}

// FullFrame stores the value plus one, so 5 becomes index 6 and -1 becomes 0, while 200 draws
// nothing but still uses up its positions. Mirrored stores the low byte unchanged: 300 becomes 44.
// The wrap cases are sized to end exactly on the wrap: 642 × 32767 + 642 is 65,536 rows of 321,
// and 200 × 32767 + 200 is 65,536 columns of 100. In BadToken, 2568 skips eight rows of 321, which
// puts the drawn pixels below the error message.
const std::vector<LoaderCase> kCases = {
    {"TwoRowsOfIndex6", Loader::FullFrame, "5 642\r\n", false, 0, {{0, 0, 319, 1, 6}}},
    {"Value200DrawsNothingMinus1WritesIndex0",
     Loader::FullFrame,
     "200 321\r\n4 2\r\n-1 1\r\n4 1\r\n",
     false,
     0,
     {{0, 1, 1, 1, 5}, {3, 1, 3, 1, 5}}},
    {"MirroredColumn0", Loader::Mirrored, "7 100\r\n", false, 0, {{0, 1, 0, 100, 7}}},
    // 161 columns of 9, then 160 of 3: row 100 is written from both halves, row 0 never.
    {"MirroredHalvesMeetOnRow100",
     Loader::Mirrored,
     "9 16100\r\n3 16000\r\n",
     false,
     0,
     {{0, 1, 160, 100, 9},
      {161, 1, 319, 100, 3},
      {160, 100, 319, 199, 9},
      {0, 100, 159, 199, 3},
      {161, 100, 319, 100, 3}}},
    {"BlankLinesArePassedOver",
     Loader::FullFrame,
     "\r\n\r\n5 3\r\n\r\n\r\n6 2\r\n\r\n\r\n",
     false,
     0,
     {{0, 0, 2, 0, 6}, {3, 0, 4, 0, 7}}},
    {"OneTokenTakesTheCountFromTheNextLine",
     Loader::FullFrame,
     "5\r\n3 9 9\r\n6 2\r\n",
     false,
     0,
     {{0, 0, 2, 0, 6}, {3, 0, 4, 0, 7}}},
    {"HexTokensAndCarriageReturnsAlone",
     Loader::FullFrame,
     "$10 2\r6 1 rest of line\r",
     false,
     0,
     {{0, 0, 1, 0, 17}, {2, 0, 2, 0, 7}}},
    {"BareLineFeedsGiveOnlyTheFirstRecord", Loader::FullFrame, "5 3\n6 2\n7 1\n", false, 0, {{0, 0, 2, 0, 6}}},
    {"Byte26BetweenRecords",
     Loader::FullFrame,
     "5 3\r\n\x1a"
     "7 2\r\n",
     false,
     0,
     {{0, 0, 2, 0, 6}}},
    {"Byte26InsideARecord", Loader::FullFrame, "5 3\r\n6\x1a 2\r\n7 2\r\n", false, 0, {{0, 0, 2, 0, 6}}},
    {"NegativeAndZeroCountsDrawNothing", Loader::FullFrame, "5 -3\r\n5 0\r\n6 2\r\n", false, 0, {{0, 0, 1, 0, 7}}},
    {"FullFrameColoursOutside0To255",
     Loader::FullFrame,
     "300 2\r\n255 1\r\n-2 1\r\n-32768 1\r\n",
     false,
     0,
     {{3, 0, 3, 0, 255}, {4, 0, 4, 0, 1}}},
    {"MirroredColoursAreTheLowByte",
     Loader::Mirrored,
     "300 1\r\n-1 1\r\n256 1\r\n",
     false,
     0,
     {{0, 1, 0, 1, 44}, {0, 2, 0, 2, 255}}},
    {"EmptyFile", Loader::FullFrame, "", false, 0, {}},
    // The 16-bit row counter wraps after 65,536 rows and the picture starts again at the top.
    {"RowCounterWraps",
     Loader::FullFrame,
     Repeat("200 32767\r\n", 642) + "200 642\r\n8 3\r\n",
     false,
     0,
     {{0, 0, 2, 0, 9}}},
    {"ColumnCounterWraps",
     Loader::Mirrored,
     Repeat("250 32767\r\n", 200) + "250 200\r\n8 3\r\n",
     false,
     0,
     {{0, 1, 319, 199, 250}, {0, 1, 0, 3, 8}}},
    {"MissingFile", Loader::FullFrame, "", true, 2, {}},
    // Rows 0 to 7 then hold the run-time error message.
    {"BadToken", Loader::FullFrame, "200 2568\r\n5 3\r\n12abc 1\r\n6 1\r\n", false, 106, {{0, 8, 2, 8, 6}}},
};

// GoogleTest finds this through the type's namespace and prints the name alone; otherwise a
// failure could dump thousands of bytes of picture data.
void PrintTo(const LoaderCase& c, std::ostream* os) { *os << c.name; }

class LoaderTest : public testing::TestWithParam<LoaderCase> {};

TEST_P(LoaderTest, DrawsExactlyTheseIndices) {
  const LoaderCase& c = GetParam();
  test::TempDir dir;
  picturePath = (dir / "picture.qor").string();
  pictureLoader = c.loader;
  // For a missing case the path is set but no file is created, so the loader meets a failed open.
  if (!c.missing) test::WriteFile(picturePath, c.bytes);

  // The single X answers the palette menu that follows a picture that loaded; the pixels are read
  // from video memory after the run has ended.
  EXPECT_EQ(test::RunHeadless("X", ShowPicture, dir.path()), c.exitCode);
  // A failed file stops the run on the graphics screen; X leaves the picture for the text screen.
  EXPECT_EQ(platform::video.mode.load(), c.exitCode ? platform::VideoMode::Graphics : platform::VideoMode::Text);

  const auto expected = Painted(c.expected);
  int wrong = 0;
  // After a run-time error its message covers the top eight rows.
  for (int i = c.exitCode ? 8 * 320 : 0; i < platform::kVgaBytes; ++i) {
    // The count goes up for each wrong pixel but only the first five are reported: with seven
    // wrong, five messages appear and the total below still says 7.
    if (platform::video.vga[i] != expected[i] && ++wrong <= 5)
      ADD_FAILURE() << "pixel (" << i % 320 << ", " << i / 320 << ") is " << int(platform::video.vga[i])
                    << ", expected " << int(expected[i]);
  }
  EXPECT_EQ(wrong, 0);
}

// Case names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Files, LoaderTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<LoaderCase>& info) { return std::string(info.param.name); });

struct StandardPicture {
  const char* file;
  Loader loader;
};

class StandardPictureTest : public testing::TestWithParam<StandardPicture> {};

// The real pictures have no expected screen to compare with, so this test only asks for a normal
// exit and a plausible amount of colour.
TEST_P(StandardPictureTest, LoadsAndIsNotBlank) {
  picturePath = std::string(MORVETH_DATA_DIR) + "/" + GetParam().file;
  pictureLoader = GetParam().loader;
  test::TempDir dir;
  // A failed load ends the test here, since counting colours on an unfinished screen would only
  // add misleading failures.
  ASSERT_EQ(test::RunHeadless("X", ShowPicture, dir.path()), 0);
  std::set<int> indices;
  int lit = 0;
  for (const std::uint8_t b : platform::video.vga) {
    indices.insert(b);
    lit += b != 0;
  }
  // The set holds distinct indices, and black counts as one of them if it occurs.
  EXPECT_GE(indices.size(), 12u) << "too few colours";
  // 16,000 is a quarter of the 64,000 pixels.
  EXPECT_GE(lit, 16000) << "mostly black";
}

INSTANTIATE_TEST_SUITE_P(
    Set, StandardPictureTest,
    testing::Values(StandardPicture{"Man.qor", Loader::FullFrame}, StandardPicture{"Electric.qor", Loader::FullFrame},
                    StandardPicture{"Seahorse.qor", Loader::FullFrame}, StandardPicture{"Buds.qor", Loader::FullFrame},
                    StandardPicture{"Whirlpol.qor", Loader::FullFrame},
                    StandardPicture{"Seaspirl.qor", Loader::FullFrame},
                    StandardPicture{"Filigree.qor", Loader::FullFrame}, StandardPicture{"What.qor", Loader::FullFrame},
                    StandardPicture{"Jul0.qor", Loader::Mirrored}, StandardPicture{"Jul1.qor", Loader::Mirrored},
                    StandardPicture{"Jul2.qor", Loader::Mirrored}, StandardPicture{"Jul3.qor", Loader::Mirrored},
                    StandardPicture{"Jul4.qor", Loader::Mirrored}, StandardPicture{"Jul5.qor", Loader::Mirrored},
                    StandardPicture{"Jul6.qor", Loader::Mirrored}, StandardPicture{"Jul7.qor", Loader::Mirrored},
                    StandardPicture{"Jul8.qor", Loader::Mirrored}),
    [](const testing::TestParamInfo<StandardPicture>& info) {
      // GoogleTest does not accept a dot in a test name, so the extension is cut off: Jul0.qor
      // becomes Jul0.
      std::string name = info.param.file;
      return name.substr(0, name.find('.'));
    });

}  // namespace
