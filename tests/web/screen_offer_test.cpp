// What the page offers a finger and a screen reader, read from the text screen.
#include "platform/backends/web/screen_offer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine/platform.h"

namespace {

using platform::video;
using platform::web::MenuLine;
using platform::web::ReadMenuLine;
using platform::web::ScreenKind;

// The text screen showing `rows` from the top, the cursor at (`column`, `row`).
void Show(const std::vector<std::string>& rows, int column, int row) {
  // Nothing below blanks the cells that `rows` leaves out, so the tests lean on this mode change
  // for an otherwise empty screen.
  platform::SetVideoMode(platform::VideoMode::Text);
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    for (int c = 0; c < static_cast<int>(rows[r].size()) && c < platform::kTextColumns; ++c) {
      // A cell is two bytes, character then attribute, and just the character is written. With 80
      // columns, row 1, column 5 is byte (80 + 5) * 2 = 170.
      platform::PokeByte(video.text[(r * platform::kTextColumns + c) * 2], static_cast<std::uint8_t>(rows[r][c]));
    }
  }
  video.cursorColumn = column;
  video.cursorRow = row;
}

// Joins the labels with a space after each, the last one too, which is why the expected strings
// end in a blank.
std::string Keys(const platform::web::ScreenOffer& offer) {
  std::string keys;
  for (const auto& k : offer.keys) keys += k.label + ' ';
  return keys;
}

// A menu line needs a run of dots with a single letter or digit alone on one side and a label on
// the other.
TEST(MenuLines, AKeyAloneOnEitherSideOfTheDots) {
  struct Case {
    const char* row;
    char key;
    const char* label;
  };
  // clang-format off
  const Case cases[] = {
      {"     Mandelbrot ........... M ",   'M', "Mandelbrot"},
      {"     Sierpinski Triangle .. S ",   'S', "Sierpinski Triangle"},
      {"        A ..... The whole Mandelbrot set", 'A', "The whole Mandelbrot set"},
      {"        H ..... What?  A surprise on the needle", 'H', "What?  A surprise on the needle"},
      {"  x ... lower case",               'x', "lower case"},
      {"  Level 2 ......... 7",            '7', "Level 2"},
      {"     Press a selection. ",         0, nullptr},  // one dot
      {"  AB ..... two letters",           0, nullptr},
      {"  A ..... B",                      0, nullptr},  // a key on both sides: no telling which
      {"  ..... A",                        0, nullptr},  // nothing it stands for
      {"  A .....",                        0, nullptr},
      {"  # ..... not a letter",           0, nullptr},
      {"",                                 0, nullptr},
  };
  // clang-format on
  for (const Case& c : cases) {
    // The 6 is just the row number, which must come back unchanged in the MenuLine.
    const auto line = ReadMenuLine(c.row, 6);
    // Key 0 marks a row that must not be read as a menu line. Skipping ahead also keeps its null
    // label from being made into a string.
    if (!c.key) {
      EXPECT_FALSE(line) << '"' << c.row << '"';
      continue;
    }
    // Stops the test here if there is no line, because the next statement reads through the
    // optional.
    ASSERT_TRUE(line) << '"' << c.row << '"';
    EXPECT_EQ(*line, (MenuLine{6, c.key, c.label}));
  }
}

// Row 0 is blank, so Julia is row 2 of the screen although it is entry 1 of `lines`. The closing
// sentence has a single dot and adds no line.
TEST(ScreenOffer, AMenuOffersTheKeysOfItsLinesInTheirOrder) {
  Show({"", "     Mandelbrot ........... M ", "     Julia ................ J ", "     Exit ................. X ", "",
        "     Press a selection. "},
       0, 6);
  const auto offer = platform::web::OfferOfScreen();
  EXPECT_EQ(offer.kind, ScreenKind::Menu);
  EXPECT_EQ(Keys(offer), "M J X ");
  ASSERT_EQ(offer.lines.size(), 3u);
  EXPECT_EQ(offer.lines[1], (MenuLine{2, 'J', "Julia"}));
  // The button shows a capital M but sends "m", the key as typed without Shift.
  EXPECT_EQ(offer.keys[0].key, "m");
  EXPECT_EQ(offer.keys[0].code, "KeyM");
  EXPECT_EQ(offer.keys[0].name, "Mandelbrot");
}

// "Level => 1" is ten characters long, so column 10 puts the cursor right behind the text.
TEST(ScreenOffer, TheCursorAfterTextIsAPrompt) {
  Show({"Recursive Triangle Generator", "", "Level => 1"}, 10, 2);
  const auto offer = platform::web::OfferOfScreen();
  EXPECT_EQ(offer.kind, ScreenKind::Prompt);
  // The digits fill places 0 to 9, so the minus sign is at 10, as checked below.
  EXPECT_EQ(Keys(offer), "0 1 2 3 4 5 6 7 8 9 - \u232B Enter ");
  EXPECT_EQ(offer.keys[1].code, "Digit1");
  EXPECT_EQ(offer.keys[10].code, "Minus");
}

// The cursor stands at the start of an empty row and no row has a run of dots, so neither a prompt
// nor a menu is found.
TEST(ScreenOffer, ATextScreenWithNeitherWantsAnyKey) {
  Show({"", " MORVETH ", "", "        QOR v. 2.0 "}, 0, 7);
  const auto offer = platform::web::OfferOfScreen();
  EXPECT_EQ(offer.kind, ScreenKind::AnyKey);
  EXPECT_EQ(Keys(offer), "Enter ");
  EXPECT_TRUE(offer.lines.empty());
}

// The text row would make a menu in text mode. The video mode must decide first, whatever the text
// memory holds.
TEST(ScreenOffer, TheGraphicsScreenOffersThePaletteKeys) {
  Show({"  A ..... left over from the text screen"}, 0, 1);
  platform::SetVideoMode(platform::VideoMode::Graphics);
  const auto offer = platform::web::OfferOfScreen();
  EXPECT_EQ(offer.kind, ScreenKind::Graphics);
  EXPECT_EQ(Keys(offer), "1 2 3 4 S R X ");
  EXPECT_TRUE(offer.lines.empty());
  EXPECT_TRUE(platform::web::TextRows().empty());
}

// The bytes are code page 437: C9 CD BB are double box lines, 82 is e acute and 01 the smiling
// face. Blank rows stay in the list as empty strings, so an index is still a screen row.
TEST(ScreenOffer, RowsAreUnicodeWithoutTheirTrailingBlanks) {
  Show({"\xC9\xCD\xBB   ", "caf\x82", "\x01"}, 0, 3);
  const auto rows = platform::web::TextRows();
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(platform::kTextRows));
  EXPECT_EQ(rows[0], "\u2554\u2550\u2557");
  EXPECT_EQ(rows[1], "caf\u00e9");
  EXPECT_EQ(rows[2], "\u263A");
  EXPECT_EQ(rows[3], "");
}

// The first line is the kind. A K line holds a key's label, key, code and name, and an L line a
// menu line's row, key and label, separated by tabs.
TEST(ScreenOffer, AsTextForThePage) {
  Show({"  A ..... Apples"}, 0, 1);
  EXPECT_EQ(platform::web::OfferText(platform::web::OfferOfScreen()), "menu\nK\tA\ta\tKeyA\tApples\nL\t0\tA\tApples\n");
}

}  // namespace
