/*
 * Turns the text of a key script into a list of items in one pass from left to right. A plain
 * character becomes a key item; a name in angle brackets is tried as a wait, a snapshot,
 * Ctrl-Break, an extended key, a plain key and last a Ctrl letter, in any letter case. The first
 * mistake ends the pass with an empty list, so a caller never gets part of a script.
 */
#include "platform/headless/key_script.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/one_line.h"
#include "platform/pc_keys.h"

namespace platform::headless {

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

struct NamedCode {
  std::string_view name;
  int code;
};

// "lt" is how a script types '<', since a bare '<' opens a name; a bare '>' is a key as it stands.
constexpr NamedCode kPlainKeys[] = {
    {"Enter", kEnterCode}, {"Esc", kEscapeCode}, {"Backspace", kBackspaceCode},
    {"Tab", kTabCode},     {"Space", ' '},       {"lt", '<'},
};

// F1..F12 in one of their forms.
std::optional<int> FunctionKey(std::string_view name, KeyForm form) {
  if (name.size() < 2 || (name[0] != 'F' && name[0] != 'f')) return std::nullopt;
  int number = 0;
  for (char c : name.substr(1)) {
    // The bound is tested before each new digit, so number stays below 130 and cannot overflow:
    // "F129" gives 129 and fails below, "F1234" stops at the 4.
    if (c < '0' || c > '9' || number > 12) return std::nullopt;
    number = number * 10 + (c - '0');
  }
  // Without the test for '0', "F05" would pass as F5.
  if (number < 1 || number > 12 || name[1] == '0') return std::nullopt;
  return FunctionKeyScanCode(number, form);
}

std::optional<int> Letter(std::string_view name) {
  if (name.size() != 1 || !std::isalpha(static_cast<unsigned char>(name[0]))) return std::nullopt;
  // 0 for A to 25 for Z. A's 0 is a value too, so callers test the optional, not the number.
  return std::toupper(static_cast<unsigned char>(name[0])) - 'A';
}

bool ValidSnapshotName(std::string_view name) {
  // No '/' gets through the loop below either, so a stem names a file, not a path.
  if (name.empty() || name.size() > 64 || name[0] == '.') return false;
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') return false;
  }
  return true;
}

}  // namespace

std::optional<int> ExtendedKeyScanCode(std::string_view name) {
  for (const auto& key : kNavigationKeys) {
    if (SameIgnoringCase(name, key.name)) return key.ScanCode(KeyForm::Plain);
  }
  constexpr std::string_view kPrefixes[4] = {"", "Shift-", "Ctrl-", "Alt-"};  // by KeyForm
  // f is both the KeyForm and the index of its prefix. "Shift-F5" passes over Alt- and Ctrl-, then
  // leaves "F5" for FunctionKey.
  for (int f = 3; f >= 0; --f) {
    const KeyForm form = static_cast<KeyForm>(f);
    const std::string_view prefix = kPrefixes[f];
    if (name.size() <= prefix.size() || !SameIgnoringCase(name.substr(0, prefix.size()), prefix)) continue;
    const std::string_view rest = name.substr(prefix.size());
    if (auto code = FunctionKey(rest, form)) return code;
    // Only Alt letters are extended keys; "Alt-F" is too short for a function key and gets here as
    // letter 5. Ctrl letters are character codes, made in ParseKeyScript.
    if (form == KeyForm::Alt) {
      if (auto letter = Letter(rest)) return AltLetterScanCode(*letter);
    }
  }
  return std::nullopt;
}

std::vector<ScriptItem> ParseKeyScript(std::string_view script, KeyScriptError& error, bool& ok) {
  std::vector<ScriptItem> items;
  ok = false;
  auto fail = [&](std::size_t at, const std::string& what) {
    // One line, even for a line end inside a name.
    error.message = "key script, character ";
    error.message.append(std::to_string(at + 1)).append(": ").append(ShowControlCharacters(what));
    return std::vector<ScriptItem>{};
  };
  for (std::size_t i = 0; i < script.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(script[i]);
    if (c == '\r' || c == '\n') continue;
    if (c != '<') {
      if (c < 32 || c > 126) return fail(i, "only printable ASCII characters and <names> are keys");
      items.push_back({ScriptItem::Kind::Key, c, {}});
      continue;
    }
    const std::size_t close = script.find('>', i + 1);
    if (close == std::string_view::npos) return fail(i, "\"<\" without \">\" (write <lt> for the key \"<\")");
    const std::string_view name = script.substr(i + 1, close - i - 1);
    std::string shown(1, '<');
    shown.append(name).push_back('>');
    // The space belongs to the match, so substr(5) below is in range and "<wait>" alone is treated
    // as a key name.
    if (SameIgnoringCase(name.substr(0, std::min<std::size_t>(name.size(), 5)), "wait ")) {
      const std::string_view digits = name.substr(5);
      // Nine digits at most keep ms within a 32-bit int.
      if (digits.empty() || digits.size() > 9)
        return fail(i, shown + ": the wait takes milliseconds from 0 to 999999999");
      int ms = 0;
      for (char d : digits) {
        if (d < '0' || d > '9') return fail(i, shown + ": the wait takes milliseconds from 0 to 999999999");
        ms = ms * 10 + (d - '0');
      }
      items.push_back({ScriptItem::Kind::Wait, ms, {}});
    } else if (SameIgnoringCase(name.substr(0, std::min<std::size_t>(name.size(), 5)), "snap ")) {
      const std::string_view stem = name.substr(5);
      if (!ValidSnapshotName(stem)) {
        return fail(i, shown + ": a snapshot name is 1 to 64 letters, digits, '_', '-' or '.', not starting with '.'");
      }
      items.push_back({ScriptItem::Kind::Snapshot, 0, std::string(stem)});
    } else if (SameIgnoringCase(name, "Ctrl-Break")) {
      items.push_back({ScriptItem::Kind::Break, 0, {}});
    } else if (auto scan = ExtendedKeyScanCode(name)) {
      items.push_back({ScriptItem::Kind::ExtendedKey, *scan, {}});
    } else {
      bool found = false;
      for (const auto& key : kPlainKeys) {
        if (SameIgnoringCase(name, key.name)) {
          items.push_back({ScriptItem::Kind::Key, key.code, {}});
          found = true;
        }
      }
      // Six characters are "Ctrl-" and one letter; "Ctrl-C" gives letter 2.
      if (!found && name.size() == 6 && SameIgnoringCase(name.substr(0, 5), "Ctrl-")) {
        if (auto letter = Letter(name.substr(5))) {
          items.push_back({ScriptItem::Kind::Key, CtrlLetterCode(*letter), {}});
          found = true;
        }
      }
      if (!found) return fail(i, "unknown key name " + shown);
    }
    i = close;
  }
  ok = true;
  return items;
}

}  // namespace platform::headless
