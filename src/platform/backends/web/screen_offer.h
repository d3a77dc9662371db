// What the screen offers a finger, a mouse or a screen reader, read from what it shows: the
// text rows as Unicode, the menu lines (a key next to a run of dots, as the main menu and the
// catalogues show them) and the keys that fit the screen, for the page's key strip.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::web {

// The text screen's rows as UTF-8, blanks at their ends left out; none in graphics mode.
std::vector<std::string> TextRows();

struct MenuLine {
  int row = 0;
  char key = 0;       // as shown: a letter or a digit
  std::string label;  // the text on the other side of the dots
  bool operator==(const MenuLine&) const = default;
};

// A row is a menu line when a run of three or more dots has a single letter or digit alone on
// one side of it and text on the other: "A ..... The whole set" or "Exit ....... X".
std::optional<MenuLine> ReadMenuLine(std::string_view row, int rowNumber);

// One key of the strip, as a browser's keyboard event names it (`key`, `code`), so that it
// goes the way a typed key goes; `label` on the button, `name` for a screen reader.
struct StripKey {
  std::string label, key, code, name;
  bool operator==(const StripKey&) const = default;
};

enum class ScreenKind {
  Menu,      // a text screen with menu lines: their keys
  Prompt,    // the cursor after text on its row, as a line is read: digits, minus, Enter, Backspace
  AnyKey,    // a text screen with neither: Enter, for "any key"
  Graphics,  // the palette menu's keys, which also do for "any key"
};

struct ScreenOffer {
  ScreenKind kind = ScreenKind::AnyKey;
  std::vector<MenuLine> lines;
  std::vector<StripKey> keys;  // Ctrl-Break is the page's own button, always there
};

// The offer of the screen the video hardware shows now.
ScreenOffer OfferOfScreen();

// The offer as lines of text for the page: the kind ("menu", "prompt", "any" or "graphics"),
// then "K\tlabel\tkey\tcode\tname" for each key and "L\trow\tkey\tlabel" for each menu line.
std::string OfferText(const ScreenOffer& offer);

}  // namespace platform::web
