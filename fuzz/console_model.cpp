/*
 * Models a text console of 25 rows by 80 columns and compares it with the platform's text memory.
 * Written text changes only the model's own cells and cursor; the comparison then reads both sides
 * and answers with the first difference, or an empty string when they agree.
 */
#include "console_model.h"

#include <cstring>

#include "platform/machine/platform.h"

namespace fuzz {

void ConsoleModel::Clear() {
  for (auto& line : cells)
    for (auto& cell : line) {
      cell[0] = ' ';
      cell[1] = attribute;
    }
  column = row = 0;
}

void ConsoleModel::Write(std::string_view text) {
  auto down = [&] {
    if (++row < 25) return;
    row = 24;
    // The two ranges share 23 rows, so this needs memmove.
    std::memmove(cells[0], cells[1], sizeof cells - sizeof cells[0]);
    for (auto& cell : cells[24]) {
      cell[0] = ' ';
      cell[1] = attribute;
    }
  };
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == 7) continue;
    if (c == 8) {
      column = column > 0 ? column - 1 : 0;
    } else if (c == 10) {
      // A line feed keeps the column.
      down();
    } else if (c == 13) {
      column = 0;
    } else {
      cells[row][column][0] = c;
      cells[row][column][1] = attribute;
      // Wrapping happens at once: a character at column 79 of row 24 already scrolls.
      if (++column == 80) {
        column = 0;
        down();
      }
    }
  }
}

std::string ConsoleModel::DifferenceFromScreen() const {
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c)
      for (int k = 0; k < 2; ++k) {
        // Row 1, column 2, attribute: byte (80 + 2) * 2 + 1 = 165, reported as column 3, row 2.
        const int got = platform::video.text[(r * 80 + c) * 2 + k];
        if (got != cells[r][c][k]) {
          return std::string(k ? "attribute" : "character") + " at column " + std::to_string(c + 1) + ", row " +
                 std::to_string(r + 1) + " is " + std::to_string(got) + ", expected " + std::to_string(cells[r][c][k]);
        }
      }
  if (platform::video.cursorColumn.load() != column || platform::video.cursorRow.load() != row) {
    return "cursor at " + std::to_string(platform::video.cursorColumn.load()) + "," +
           std::to_string(platform::video.cursorRow.load()) + ", expected " + std::to_string(column) + "," +
           std::to_string(row);
  }
  return {};
}

}  // namespace fuzz
