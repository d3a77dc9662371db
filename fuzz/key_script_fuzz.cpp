// The key-script parser on any text: an error is one line naming a character of the script; a
// script that parses holds only sane items, and written out again in canonical form it parses
// to the same items.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/backends/headless/key_script.h"

namespace {

using platform::headless::ScriptItem;

std::map<int, std::string> extendedNames;  // a name for every scan code a script can give

// Builds the reverse of ExtendedKeyScanCode by asking it about every name listed here. Canonical
// looks names up in the result, so this has to run before the first input; a scan code the parser
// can give but this list cannot name is reported as a failure.
void NameExtendedKeys() {
  std::vector<std::string> names = {"Up", "Down", "Left", "Right", "Home", "End", "PgUp", "PgDn", "Insert", "Delete"};
  for (const char* prefix : {"", "Shift-", "Ctrl-", "Alt-"})
    for (int n = 1; n <= 12; ++n) names.push_back(prefix + std::string("F") + std::to_string(n));
  for (char c = 'A'; c <= 'Z'; ++c) names.push_back(std::string("Alt-") + c);
  // A name the parser does not know is passed over. When two names share a scan code, emplace
  // keeps the first, which is enough because Canonical needs just one spelling.
  for (const auto& name : names)
    if (auto code = platform::headless::ExtendedKeyScanCode(name)) extendedNames.emplace(*code, name);
}

// Chooses one spelling for each item, whatever spelling the script used, and fails on values out
// of range as it goes. The text it returns is meant to be parsed again and compared with the items
// by Same.
std::string Canonical(const std::vector<ScriptItem>& items) {
  std::string script;
  for (const ScriptItem& item : items) {
    switch (item.kind) {
      case ScriptItem::Kind::Key:
        if (item.value < 0 || item.value > 255) fuzz::Fail("a key of code " + std::to_string(item.value));
        // The order of these tests matters. Code 0 and codes from 127 up can only be written as
        // numbers; '<' would open a tag, so it is caught before the printable characters; 13 and
        // 27 get their names before the control letters, or 13 would come out as <Ctrl-M>. Code 3
        // becomes 'A' + 3 - 1, which is <Ctrl-C>, and 28 to 31 fall through to the number form.
        if (item.value < 1 || item.value > 126)
          script += "<code " + std::to_string(item.value) + ">";
        else if (item.value == '<')
          script += "<lt>";
        else if (item.value >= 32)
          script += static_cast<char>(item.value);
        else if (item.value == 13)
          script += "<Enter>";
        else if (item.value == 27)
          script += "<Esc>";
        else if (item.value <= 26)
          script += std::string("<Ctrl-") + static_cast<char>('A' + item.value - 1) + ">";
        else
          script += "<code " + std::to_string(item.value) + ">";
        break;
      case ScriptItem::Kind::ExtendedKey: {
        const auto name = extendedNames.find(item.value);
        if (name == extendedNames.end()) fuzz::Fail("an extended key of scan code " + std::to_string(item.value));
        script += "<" + name->second + ">";
        break;
      }
      case ScriptItem::Kind::Break: script += "<Ctrl-Break>"; break;
      case ScriptItem::Kind::Wait:
        if (item.value < 0 || item.value > 999999999) fuzz::Fail("a wait of " + std::to_string(item.value));
        script += "<wait " + std::to_string(item.value) + ">";
        break;
      case ScriptItem::Kind::Snapshot: script += "<snap " + item.name + ">"; break;
      // An empty name has a meaning of its own here: a bare <gif> ends a recording, so it must not
      // be written with a space and no name.
      case ScriptItem::Kind::Gif: script += item.name.empty() ? "<gif>" : "<gif " + item.name + ">"; break;
    }
  }
  return script;
}

bool Same(const std::vector<ScriptItem>& a, const std::vector<ScriptItem>& b) {
  if (a.size() != b.size()) return false;
  // All three fields are compared for every kind, so a parser has to leave the fields a kind does
  // not use the same each time.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].kind != b[i].kind || a[i].value != b[i].value || a[i].name != b[i].name) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  NameExtendedKeys();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view script(reinterpret_cast<const char*>(data), size);
  platform::headless::KeyScriptError error;
  bool ok = true;
  const std::vector<ScriptItem> items = platform::headless::ParseKeyScript(script, error, ok);
  // The form a run holds the script in: the same verdict, the same items read back.
  platform::headless::KeyScriptError compactError;
  const auto compact = platform::headless::KeyScript::Parse(script, compactError);
  // Both parsers must also give the same message, not just the same verdict.
  if (compact.has_value() != ok || (!ok && compactError.message != error.message))
    fuzz::Fail("the compact form disagrees on whether the script parses");
  if (compact) {
    std::vector<ScriptItem> read;
    platform::headless::KeyScript::Item item;
    // Read reports where the following item starts through next and returns false at the end. The
    // name is copied into a string of its own because item is filled again on each turn.
    for (std::size_t position = 0, next = 0; compact->Read(position, item, next); position = next)
      read.push_back({item.kind, item.value, std::string(item.name)});
    if (!Same(read, items)) fuzz::Fail("the compact form reads back other items");
  }
  if (!ok) {
    if (!items.empty()) fuzz::Fail("items from a script that does not parse");
    if (!error.message.starts_with("key script, character ")) fuzz::Fail("error message: " + error.message);
    // The message has to stay one line of printable text, so a line break or an escape character
    // copied out of the script would be caught here.
    for (const char c : error.message)
      if (static_cast<unsigned char>(c) < 32 || c == 127)
        fuzz::Fail("error message with control characters: " + error.message);
    return 0;
  }
  for (const ScriptItem& item : items) {
    if (item.kind == ScriptItem::Kind::Gif && item.name.empty()) continue;  // <gif>: the end of a recording
    // A name has 1 to 64 characters from this set and no dot in front, so it can hold no slash and
    // cannot be "..".
    if ((item.kind == ScriptItem::Kind::Snapshot || item.kind == ScriptItem::Kind::Gif) &&
        (item.name.empty() || item.name.size() > 64 || item.name[0] == '.' ||
         item.name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.") !=
             std::string::npos))
      fuzz::Fail("snapshot or GIF name '" + item.name + "'");
  }
  const std::string again = Canonical(items);
  // Starts as false, so the second parse has to report its success itself.
  bool okAgain = false;
  platform::headless::KeyScriptError errorAgain;
  // Same stands on the left because its argument is the call that sets okAgain; the right side is
  // evaluated after it.
  if (!Same(platform::headless::ParseKeyScript(again, errorAgain, okAgain), items) || !okAgain)
    fuzz::Fail("the canonical script '" + again + "' parses differently: " + errorAgain.message);
  return 0;
}
