/*
 * Turns the text of a key script into items and holds them as a compact byte string that is read
 * one item at a time. ParseInto walks the text once and hands each item to a sink:
 * ParseKeyScript's sink collects ScriptItems, KeyScript::Parse's sink packs them through Append.
 * Read decodes exactly what Append encoded, so a change to the byte format has to be made in both.
 * Items reach the sink before a later mistake is found, so both callers drop what they have
 * gathered when ParseInto returns false.
 */
#include "platform/backends/headless/key_script.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/host/one_line.h"
#include "platform/machine/pc_keys.h"

namespace platform::headless {

namespace {

// Scripts are ASCII: no locale to ask, which a large script would ask millions of times.
constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The sizes are compared first, so the loop's index is in range for both.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// F1..F12 in one of their forms.
std::optional<int> FunctionKey(std::string_view name, KeyForm form) {
  // Two characters at least, so name[1] exists for the check for a leading zero below.
  if (name.size() < 2 || (name[0] != 'F' && name[0] != 'f')) return std::nullopt;
  int number = 0;
  for (char c : name.substr(1)) {
    // The number is checked before it grows, so a long run of digits cannot overflow: "F1234"
    // reaches 123 and stops at the 4. "F123" leaves the loop with 123 and is refused after it.
    if (c < '0' || c > '9' || number > 12) return std::nullopt;
    number = number * 10 + (c - '0');
  }
  // "F0" and "F05" are refused, so each key has one number only.
  if (number < 1 || number > 12 || name[1] == '0') return std::nullopt;
  return FunctionKeyScanCode(number, form);
}

// The letter's place in the alphabet, 0 to 25, in either case: "c" gives 2. AltLetterScanCode and
// CtrlLetterCode are called with this index, not with the character.
std::optional<int> Letter(std::string_view name) {
  if (name.size() != 1 || !std::isalpha(static_cast<unsigned char>(name[0]))) return std::nullopt;
  return std::toupper(static_cast<unsigned char>(name[0])) - 'A';
}

// The name becomes part of a file path. No path separator passes, and the ban on a leading dot
// also rules out "." and "..", so the name stays in the snapshot directory.
bool ValidSnapshotName(std::string_view name) {
  if (name.empty() || name.size() > 64 || name[0] == '.') return false;
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') return false;
  }
  return true;
}

// <code N>: the key code N (0-255) as it is, for a key no other name types.
template <typename Sink>
bool ParseCodeName(std::string_view name, Sink& sink) {
  // Five characters of "code " and one to three digits, so the number is at most 999 before the
  // range check: "code 200" gives the key code 200, "code 256" is refused.
  if (name.size() < 6 || name.size() > 8 || !SameIgnoringCase(name.substr(0, 5), "code ")) return false;
  int code = 0;
  for (char d : name.substr(5)) {
    if (d < '0' || d > '9') return false;
    code = code * 10 + (d - '0');
  }
  if (code > 255) return false;
  sink(ScriptItem::Kind::Key, code, {});
  return true;
}

}  // namespace

// Navigation keys are tried first, by their whole name, then the four forms with a prefix.
std::optional<int> ExtendedKeyScanCode(std::string_view name) {
  for (const auto& key : kNavigationKeys) {
    if (SameIgnoringCase(name, key.name)) return key.ScanCode(KeyForm::Plain);
  }
  for (int f = 3; f >= 0; --f) {
    // One index serves both the enum and the prefix table, so the two must keep the same order.
    const KeyForm form = static_cast<KeyForm>(f);
    const std::string_view prefix = kKeyFormPrefixes[f];
    // A prefix counts only when something follows it. When the rest is no key of this form, the
    // search goes on with the next one.
    if (name.size() <= prefix.size() || !SameIgnoringCase(name.substr(0, prefix.size()), prefix)) continue;
    const std::string_view rest = name.substr(prefix.size());
    if (auto code = FunctionKey(rest, form)) return code;
    // Letters are extended keys only with Alt. With Ctrl they are ordinary key codes, which
    // ParseInto handles itself.
    if (form == KeyForm::Alt) {
      if (auto letter = Letter(rest)) return AltLetterScanCode(*letter);
    }
  }
  return std::nullopt;
}

namespace {

// Calls sink(kind, value, name) for every item; false and the error at the first mistake.
template <typename Sink>
bool ParseInto(std::string_view script, KeyScriptError& error, Sink sink) {
  // Positions are shown counting from 1, so index 0 is character 1. It returns false so that a
  // caller can return its result directly.
  auto fail = [&](std::size_t at, const std::string& what) {
    // One line, even for a line end inside a name.
    error.message = "key script, character ";
    error.message.append(std::to_string(at + 1)).append(": ").append(ShowControlCharacters(what));
    return false;
  };
  for (std::size_t i = 0; i < script.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(script[i]);
    // Only line ends between items are skipped. One inside angle brackets stays part of the name.
    if (c == '\r' || c == '\n') continue;
    if (c != '<') {
      if (c < 32 || c > 126) return fail(i, "only printable ASCII characters and <names> are keys");
      sink(ScriptItem::Kind::Key, c, {});
      continue;
    }
    const std::size_t close = script.find('>', i + 1);
    if (close == std::string_view::npos) return fail(i, "\"<\" without \">\" (write <lt> for the key \"<\")");
    const std::string_view name = script.substr(i + 1, close - i - 1);
    // What the message shows of it: enough to find it, not a whole script that lacks a ">".
    constexpr std::size_t kLongestShown = 40;
    std::string shown(1, '<');
    shown.append(name.substr(0, kLongestShown)).append(name.size() > kLongestShown ? "...>" : ">");
    // The space belongs to the prefix, so a bare <wait> is not taken here and ends as an unknown
    // name.
    if (SameIgnoringCase(name.substr(0, std::min<std::size_t>(name.size(), 5)), "wait ")) {
      const std::string_view digits = name.substr(5);
      // Nine digits at most keep the value below the limit of a 32-bit int, so the sum below
      // cannot overflow.
      if (digits.empty() || digits.size() > 9)
        return fail(i, shown + ": the wait takes milliseconds from 0 to 999999999");
      int ms = 0;
      for (char d : digits) {
        if (d < '0' || d > '9') return fail(i, shown + ": the wait takes milliseconds from 0 to 999999999");
        ms = ms * 10 + (d - '0');
      }
      sink(ScriptItem::Kind::Wait, ms, {});
    } else if (SameIgnoringCase(name.substr(0, std::min<std::size_t>(name.size(), 5)), "snap ")) {
      const std::string_view stem = name.substr(5);
      if (!ValidSnapshotName(stem)) {
        return fail(i, shown + ": a snapshot name is 1 to 64 letters, digits, '_', '-' or '.', not starting with '.'");
      }
      // The stem is a view into the script's text, so a sink that keeps it must copy it, as both
      // sinks here do.
      sink(ScriptItem::Kind::Snapshot, 0, stem);
    } else if (SameIgnoringCase(name, "gif")) {
      // The empty name means "stop recording". It comes only from a bare <gif>: "<gif >" goes to
      // the next branch, where an empty stem is refused.
      sink(ScriptItem::Kind::Gif, 0, {});
    } else if (SameIgnoringCase(name.substr(0, std::min<std::size_t>(name.size(), 4)), "gif ")) {
      const std::string_view stem = name.substr(4);
      if (!ValidSnapshotName(stem)) {
        return fail(i, shown + ": a GIF's name is 1 to 64 letters, digits, '_', '-' or '.', not starting with '.'");
      }
      sink(ScriptItem::Kind::Gif, 0, stem);
    } else if (SameIgnoringCase(name, "Ctrl-Break")) {
      sink(ScriptItem::Kind::Break, 0, {});
    } else if (auto scan = ExtendedKeyScanCode(name)) {
      sink(ScriptItem::Kind::ExtendedKey, *scan, {});
    } else {
      bool found = false;
      // The search does not stop at a match, so the table's names must differ even when case is
      // ignored, or one name would type two keys.
      for (const auto& key : kPlainKeys) {
        if (SameIgnoringCase(name, key.name)) {
          sink(ScriptItem::Kind::Key, key.code, {});
          found = true;
        }
      }
      // Six characters are "Ctrl-" and one letter. Ctrl-Break was taken above, and a name in the
      // plain table wins over this rule.
      if (!found && name.size() == 6 && SameIgnoringCase(name.substr(0, 5), "Ctrl-")) {
        if (auto letter = Letter(name.substr(5))) {
          sink(ScriptItem::Kind::Key, CtrlLetterCode(*letter), {});
          found = true;
        }
      }
      if (!found) found = ParseCodeName(name, sink);
      if (!found) return fail(i, "unknown key name " + shown);
    }
    // Continues at the ">", which the loop's own step then passes.
    i = close;
  }
  return true;
}

// The compact form: a byte below 0x80 is a key of that code; the others start an item.
enum Marker : unsigned char {
  kExtendedKey = 0x80,  // then the scan code
  kBreak = 0x81,
  kWait = 0x82,      // then the milliseconds, four bytes, least significant first
  kSnapshot = 0x83,  // then the length of the name (a byte) and the name
  kOtherKey = 0x84,  // then a key code of 0x80 or more
  kGif = 0x85,       // then the length of the name (a byte, 0 to stop) and the name
};

}  // namespace

std::vector<ScriptItem> ParseKeyScript(std::string_view script, KeyScriptError& error, bool& ok) {
  std::vector<ScriptItem> items;
  ok = ParseInto(script, error, [&](ScriptItem::Kind kind, int value, std::string_view name) {
    items.push_back({kind, value, std::string(name)});
  });
  // The items before the mistake are already in the list. A failed script gives none of them.
  if (!ok) items.clear();
  return items;
}

// These items need not come from the parser, so Append itself brings waits and names into the
// range the format can hold.
KeyScript::KeyScript(const std::vector<ScriptItem>& items) {
  for (const ScriptItem& item : items) Append(item.kind, item.value, item.name);
}

std::optional<KeyScript> KeyScript::Parse(std::string_view text, KeyScriptError& error) {
  KeyScript script;
  if (!ParseInto(text, error,
                 [&](ScriptItem::Kind kind, int value, std::string_view name) { script.Append(kind, value, name); })) {
    return std::nullopt;
  }
  // Gives back the spare room left by growing byte by byte, since the script may be large and is
  // kept while it is typed.
  script.bytes_.shrink_to_fit();
  return script;
}

void KeyScript::Append(ScriptItem::Kind kind, int value, std::string_view name) {
  const auto byte = [](int v) { return static_cast<char>(static_cast<unsigned char>(v & 0xFF)); };
  switch (kind) {
    case ScriptItem::Kind::Key:
      // A code of 0x80 or more would read as a marker, so it gets one of its own: 65 is stored as
      // 41 hex, 200 as 84 C8.
      if ((value & 0xFF) >= 0x80) bytes_ += static_cast<char>(kOtherKey);
      bytes_ += byte(value);
      break;
    case ScriptItem::Kind::ExtendedKey:
      bytes_ += static_cast<char>(kExtendedKey);
      bytes_ += byte(value);
      break;
    case ScriptItem::Kind::Break: bytes_ += static_cast<char>(kBreak); break;
    case ScriptItem::Kind::Wait: {
      // A negative wait counts as none. Otherwise it would become a huge unsigned one.
      const auto ms = static_cast<std::uint32_t>(value < 0 ? 0 : value);
      bytes_ += static_cast<char>(kWait);
      // Least significant byte first: 1000 (3E8 hex) is stored as E8 03 00 00.
      for (int shift = 0; shift < 32; shift += 8) bytes_ += byte(static_cast<int>(ms >> shift));
      totalWait_ += ms;
      break;
    }
    case ScriptItem::Kind::Snapshot:
    case ScriptItem::Kind::Gif: {
      // The length has to fit in one byte. Parsed names have at most 64 characters, so the cut can
      // only touch items built elsewhere.
      const std::string_view stem = name.substr(0, 255);
      bytes_ += static_cast<char>(kind == ScriptItem::Kind::Gif ? kGif : kSnapshot);
      bytes_ += byte(static_cast<int>(stem.size()));
      bytes_.append(stem);
      break;
    }
  }
}

// `position` must be 0 or a `next` from an earlier call, as another value may fall inside an item.
// Nothing is remembered between calls, so one script can be read at several positions at once, as
// TypedAhead does.
bool KeyScript::Read(std::size_t position, Item& item, std::size_t& next) const {
  if (position >= bytes_.size()) return false;
  // Through unsigned char, as a plain char may be signed and a marker would then compare as
  // negative.
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes_[i]); };
  const unsigned char first = at(position);
  // Callers reuse one Item, so whatever the last one left is cleared for kinds that set no name or
  // value.
  item.name = {};
  item.value = 0;
  if (first < 0x80) {
    item.kind = ScriptItem::Kind::Key;
    item.value = first;
    next = position + 1;
    return true;
  }
  switch (first) {
    case kExtendedKey:
      item.kind = ScriptItem::Kind::ExtendedKey;
      item.value = at(position + 1);
      next = position + 2;
      return true;
    case kBreak:
      item.kind = ScriptItem::Kind::Break;
      next = position + 1;
      return true;
    case kWait: {
      std::uint32_t ms = 0;
      for (int i = 0; i < 4; ++i) ms |= static_cast<std::uint32_t>(at(position + 1 + i)) << (8 * i);
      item.kind = ScriptItem::Kind::Wait;
      item.value = static_cast<int>(ms);
      next = position + 5;
      return true;
    }
    case kSnapshot:
    case kGif: {
      const std::size_t length = at(position + 1);
      item.kind = first == kGif ? ScriptItem::Kind::Gif : ScriptItem::Kind::Snapshot;
      // A view into bytes_, so it also ends when Extend makes them move. A five-letter name takes
      // seven bytes: marker, length and letters.
      item.name = std::string_view(bytes_).substr(position + 2, length);
      next = position + 2 + length;
      return true;
    }
    default:  // kOtherKey
      item.kind = ScriptItem::Kind::Key;
      item.value = at(position + 1);
      next = position + 2;
      return true;
  }
}

}  // namespace platform::headless
