// Key scripts: what a headless run types. Printable ASCII characters are key presses of their
// own code; names in angle brackets stand for other keys and for directions to the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::headless {

struct ScriptItem {
  enum class Kind { Key, ExtendedKey, Break, Wait, Snapshot, Gif };
  Kind kind;
  int value = 0;     // Key: character code; ExtendedKey: scan code; Wait: milliseconds
  std::string name;  // Snapshot, Gif: file name stem (Gif: empty to stop the recording)
};

struct KeyScriptError {
  std::string message;  // one line, names the offending part of the script
};

// The longest script a run takes, in bytes of its text.
constexpr std::size_t kLongestKeyScript = 32u << 20;

// Line ends in a script are ignored, so a script file may be split into lines. Returns the
// items, or the first error.
std::vector<ScriptItem> ParseKeyScript(std::string_view script, KeyScriptError& error, bool& ok);

// The PC scan code of a named extended key ("Up", "F5", "Shift-F5", "Alt-X"), if it is one.
std::optional<int> ExtendedKeyScanCode(std::string_view name);

// A script as a run holds it: a byte for a key, two for an extended key, a few more for a wait
// or a snapshot, read one item at a time as the run types it.
class KeyScript {
 public:
  struct Item {
    ScriptItem::Kind kind;
    int value = 0;
    std::string_view name;  // Snapshot, Gif: into the script, valid while it lives
  };

  KeyScript() = default;
  explicit KeyScript(const std::vector<ScriptItem>& items);
  // The script of this text, or nothing and the first error.
  static std::optional<KeyScript> Parse(std::string_view text, KeyScriptError& error);

  // The item at `position` (0 is the first), and in `next` where the one after it is; false
  // at the end.
  bool Read(std::size_t position, Item& item, std::size_t& next) const;
  // The sum of its waits: the typing time of its last item.
  std::uint64_t TotalWait() const { return totalWait_; }
  // `more` typed after this script's last item.
  void Extend(const KeyScript& more) {
    bytes_ += more.bytes_;
    totalWait_ += more.totalWait_;
  }

 private:
  void Append(ScriptItem::Kind kind, int value, std::string_view name);

  std::string bytes_;
  std::uint64_t totalWait_ = 0;
};

}  // namespace platform::headless
