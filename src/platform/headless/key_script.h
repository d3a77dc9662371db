// Key scripts: what a headless run types. Printable ASCII characters are key presses of their
// own code; names in angle brackets stand for other keys and for directions to the run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::headless {

struct ScriptItem {
  enum class Kind { Key, ExtendedKey, Break, Wait, Snapshot };
  Kind kind;
  int value = 0;     // Key: character code; ExtendedKey: scan code; Wait: milliseconds
  std::string name;  // Snapshot: file name stem
};

struct KeyScriptError {
  std::string message;  // one line, names the offending part of the script
};

// Line ends in a script are ignored, so a script file may be split into lines. Returns the
// items, or the first error.
std::vector<ScriptItem> ParseKeyScript(std::string_view script, KeyScriptError& error, bool& ok);

// The PC scan code of a named extended key ("Up", "F5", "Shift-F5", "Alt-X"), if it is one.
std::optional<int> ExtendedKeyScanCode(std::string_view name);

}  // namespace platform::headless
