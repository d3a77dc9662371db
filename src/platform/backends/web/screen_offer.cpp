/*
 * Works out from the video memory which keys suit the screen now. OfferOfScreen tries graphics,
 * then a prompt, then menu lines, and falls back on "any key"; OfferText writes the result as
 * lines for the page. The menu is read from the rows of TextRows, one by one, through
 * ReadMenuLine.
 */
#include "platform/backends/web/screen_offer.h"

#include "platform/machine/cp437.h"
#include "platform/machine/platform.h"

namespace platform::web {

namespace {

// A string of blanks alone has no first character to start from and gives an empty view.
std::string_view Trim(std::string_view s) {
  const auto begin = s.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  return s.substr(begin, s.find_last_not_of(' ') - begin + 1);
}

bool IsKeyCharacter(std::string_view s) {
  if (s.size() != 1) return false;
  const char c = s[0];
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// A key as a browser's keyboard event names it.
StripKey KeyFor(char c, std::string name) {
  if (c >= '0' && c <= '9') return {std::string(1, c), std::string(1, c), std::string("Digit") + c, std::move(name)};
  // The key is the small letter, as typed without Shift, while label and code take the capital:
  // both 'a' and 'A' give "A", "a", "KeyA". The arithmetic holds only for letters, digits having
  // left above.
  const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  const char upper = static_cast<char>(lower - 'a' + 'A');
  return {std::string(1, upper), std::string(1, lower), std::string("Key") + upper, std::move(name)};
}

bool TextBeforeCursor() {
  const int row = video.cursorRow.load(), column = video.cursorColumn.load();
  for (int c = 0; c < column && c < kTextColumns; ++c) {
    // A cell is two bytes with the character first, hence the factor 2. A byte of 0 counts as
    // blank, like a space.
    const std::uint8_t character = PeekByte(video.text[(row * kTextColumns + c) * 2]);
    if (character != ' ' && character != 0) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> TextRows() {
  std::vector<std::string> rows;
  if (video.mode.load() != VideoMode::Text) return rows;
  for (int r = 0; r < kTextRows; ++r) {
    std::string row;
    for (int c = 0; c < kTextColumns; ++c) row += Cp437ToUtf8(PeekByte(video.text[(r * kTextColumns + c) * 2]));
    // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole row is erased.
    // The empty row is still added, keeping each index equal to its screen row.
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::optional<MenuLine> ReadMenuLine(std::string_view row, int rowNumber) {
  const auto dots = row.find("..");
  if (dots == std::string_view::npos) return std::nullopt;
  // Finds the end of the run of dots. When it reaches the end of the row, the right side is empty
  // and neither test below can match.
  auto end = row.find_first_not_of('.', dots);
  if (end == std::string_view::npos) end = row.size();
  const std::string_view left = Trim(row.substr(0, dots)), right = Trim(row.substr(end));
  // "A ..... The whole set" gives key A here; "Exit ....... X" gives key X below. With a single
  // letter or digit on both sides, nothing tells key from label, so the row is no menu line.
  if (IsKeyCharacter(left) && !right.empty() && !IsKeyCharacter(right)) {
    return MenuLine{rowNumber, left[0], std::string(right)};
  }
  if (IsKeyCharacter(right) && !left.empty() && !IsKeyCharacter(left)) {
    return MenuLine{rowNumber, right[0], std::string(left)};
  }
  return std::nullopt;
}

ScreenOffer OfferOfScreen() {
  ScreenOffer offer;
  if (video.mode.load() == VideoMode::Graphics) {
    offer.kind = ScreenKind::Graphics;
    for (const char c : {'1', '2', '3', '4'}) offer.keys.push_back(KeyFor(c, std::string("Palette ") + c));
    offer.keys.push_back(KeyFor('S', "Cycle the colours down"));
    offer.keys.push_back(KeyFor('R', "Cycle the colours up"));
    offer.keys.push_back(KeyFor('X', "Back"));
    return offer;
  }
  // Tested before the menu, so a screen that has menu lines but also text before its cursor is
  // offered as a prompt.
  if (TextBeforeCursor()) {
    offer.kind = ScreenKind::Prompt;
    for (char c = '0'; c <= '9'; ++c) offer.keys.push_back(KeyFor(c, std::string(1, c)));
    offer.keys.push_back({"-", "-", "Minus", "Minus"});
    offer.keys.push_back({"\u232B", "Backspace", "Backspace", "Backspace"});
    offer.keys.push_back({"Enter", "Enter", "Enter", "Enter"});
    return offer;
  }
  const std::vector<std::string> rows = TextRows();
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    auto line = ReadMenuLine(rows[r], r);
    if (!line) continue;
    const StripKey key = KeyFor(line->key, line->label);
    bool known = false;
    // Compared by code, so "a" and "A" count as one key. The first line's label stays its name on
    // the strip, while each line is still listed in offer.lines.
    for (const StripKey& k : offer.keys) known = known || k.code == key.code;
    if (!known) offer.keys.push_back(key);
    offer.lines.push_back(std::move(*line));
  }
  if (!offer.lines.empty()) {
    offer.kind = ScreenKind::Menu;
    return offer;
  }
  offer.kind = ScreenKind::AnyKey;
  offer.keys.push_back({"Enter", "Enter", "Enter", "Enter: any key goes on"});
  return offer;
}

std::string OfferText(const ScreenOffer& offer) {
  // Indexed by the value of ScreenKind, so the order must follow that enum.
  static const char* const kKinds[] = {"menu", "prompt", "any", "graphics"};
  std::string text = kKinds[static_cast<int>(offer.kind)];
  text += '\n';
  for (const StripKey& k : offer.keys) text += "K\t" + k.label + '\t' + k.key + '\t' + k.code + '\t' + k.name + '\n';
  for (const MenuLine& l : offer.lines) {
    text += "L\t" + std::to_string(l.row) + '\t' + l.key + '\t' + l.label + '\n';
  }
  return text;
}

}  // namespace platform::web
