/*
 * Turns key scripts into lists of items and compares them with tables, first for scripts that are
 * accepted and then for mistakes, where the message matters. The later tests take the same items
 * through KeyScript, the compact form, and walk it with Read to see that nothing is lost and that
 * a plain key costs one byte. The local Parse helper joins both halves: its list is also the
 * yardstick for the compact form.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backends/headless/key_script.h"

namespace {

using Kind = platform::headless::ScriptItem::Kind;

// The name may be left out of a table row, and then the item must have an empty one.
struct Expected {
  Kind kind;
  int value;
  std::string name = {};
};

// Reduces the parser's two outputs to one string: empty on success, otherwise the message. A
// caller that passes no error pointer learns of a failure only from the items.
std::vector<platform::headless::ScriptItem> Parse(const std::string& script, std::string* error = nullptr) {
  platform::headless::KeyScriptError e;
  bool ok = false;
  auto items = platform::headless::ParseKeyScript(script, e, ok);
  if (error) *error = ok ? "" : e.message;
  return items;
}

// A Key holds a character code, so <Ctrl-d> is 4, the letter's place in the alphabet. An
// ExtendedKey holds the second byte of a two-byte key, as 72 for Up. Names are read without regard
// to case, and line ends between keys yield no item.
TEST(KeyScript, NamesBecomeKeysAndDirections) {
  struct Case {
    std::string script;
    std::vector<Expected> items;
  };
  const Case cases[] = {
      {"aZ 9", {{Kind::Key, 'a'}, {Kind::Key, 'Z'}, {Kind::Key, ' '}, {Kind::Key, '9'}}},
      {"<Enter><Esc><Backspace><Tab><Space><lt>",
       {{Kind::Key, 13}, {Kind::Key, 27}, {Kind::Key, 8}, {Kind::Key, 9}, {Kind::Key, 32}, {Kind::Key, '<'}}},
      {"<enter><ESC>", {{Kind::Key, 13}, {Kind::Key, 27}}},
      {"<Up><Down><Left><Right><Home><End><PgUp><PgDn><Insert><Delete>",
       {{Kind::ExtendedKey, 72},
        {Kind::ExtendedKey, 80},
        {Kind::ExtendedKey, 75},
        {Kind::ExtendedKey, 77},
        {Kind::ExtendedKey, 71},
        {Kind::ExtendedKey, 79},
        {Kind::ExtendedKey, 73},
        {Kind::ExtendedKey, 81},
        {Kind::ExtendedKey, 82},
        {Kind::ExtendedKey, 83}}},
      {"<F1><F10><F11><F12>",
       {{Kind::ExtendedKey, 59}, {Kind::ExtendedKey, 68}, {Kind::ExtendedKey, 133}, {Kind::ExtendedKey, 134}}},
      {"<Shift-F1><Shift-F5><Shift-F10><Shift-F11><Shift-F12>",
       {{Kind::ExtendedKey, 84},
        {Kind::ExtendedKey, 88},
        {Kind::ExtendedKey, 93},
        {Kind::ExtendedKey, 135},
        {Kind::ExtendedKey, 136}}},
      {"<Alt-A><Alt-M><Alt-X><Alt-Z><Alt-Q>",
       {{Kind::ExtendedKey, 30},
        {Kind::ExtendedKey, 50},
        {Kind::ExtendedKey, 45},
        {Kind::ExtendedKey, 44},
        {Kind::ExtendedKey, 16}}},
      {"<Ctrl-A><Ctrl-Z><Ctrl-d>", {{Kind::Key, 1}, {Kind::Key, 26}, {Kind::Key, 4}}},
      {"<Ctrl-Break>", {{Kind::Break, 0}}},
      {"<code 0><code 255><CODE 28><code 007>", {{Kind::Key, 0}, {Kind::Key, 255}, {Kind::Key, 28}, {Kind::Key, 7}}},
      {"<wait 0><wait 1500>", {{Kind::Wait, 0}, {Kind::Wait, 1500}}},
      {"<snap title><snap a_b-c.1>", {{Kind::Snapshot, 0, "title"}, {Kind::Snapshot, 0, "a_b-c.1"}}},
      {"<gif turn><GIF><Gif a_b-c.1>", {{Kind::Gif, 0, "turn"}, {Kind::Gif, 0, ""}, {Kind::Gif, 0, "a_b-c.1"}}},
      {"a\r\nb\n", {{Kind::Key, 'a'}, {Kind::Key, 'b'}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto items = Parse(c.script, &error);
    EXPECT_EQ(error, "") << c.script;
    // This must stop the test on a difference, because the loop below indexes both lists with one
    // counter.
    ASSERT_EQ(items.size(), c.items.size()) << c.script;
    for (std::size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i].kind, c.items[i].kind) << c.script << " item " << i;
      EXPECT_EQ(items[i].value, c.items[i].value) << c.script << " item " << i;
      EXPECT_EQ(items[i].name, c.items[i].name) << c.script << " item " << i;
    }
  }
}

// Places count characters from 1: in "ab<Foo>" the bracket is the third. The longest wait tried
// here has ten digits and is refused, while the nine digits of 999999999 pass in the test of the
// compact form.
TEST(KeyScript, MistakesAreReportedWithTheirPlace) {
  struct Case {
    std::string script;
    std::string mentions;
  };
  const Case cases[] = {
      {"ab<Foo>", "character 3: unknown key name <Foo>"},
      {"<Enter", "\"<\" without \">\""},
      {"<F13>", "<F13>"},
      {"<F0>", "<F0>"},
      {"<Alt-1>", "<Alt-1>"},
      {"<Ctrl-AB>", "<Ctrl-AB>"},
      {"<code 256>", "<code 256>"},
      {"<code>", "<code>"},
      {"<code -1>", "<code -1>"},
      {"<code 1x>", "<code 1x>"},
      {"<wait>", "<wait>"},
      {"<wait -5>", "milliseconds"},
      {"<wait 12x>", "milliseconds"},
      {"<wait 9999999999>", "milliseconds"},
      {"<snap ../etc/passwd>", "snapshot name"},
      {"<snap .hidden>", "snapshot name"},
      {"<snap a/b>", "snapshot name"},
      {"<snap >", "snapshot name"},
      {"<gif ../x>", "GIF's name"},
      {"<gif .hidden>", "GIF's name"},
      {"<gif >", "GIF's name"},
      {"<gifs>", "unknown key name <gifs>"},
      {"a\tb", "character 2: only printable ASCII"},
      // A name is shown cut, so that a script without ">" does not fill the line.
      {"<" + std::string(100000, 'n') + ">", "<nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn...>"},
      {"\xc3\xa9", "only printable ASCII"},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto items = Parse(c.script, &error);
    // One mistake voids the whole script: the keys before it, such as "ab", are not returned
    // either.
    EXPECT_TRUE(items.empty()) << c.script;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << c.script << " gave: " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
  }
}

// The form a run holds a script in gives back every item as parsed, codes of every value too.
TEST(KeyScript, TheCompactFormGivesBackEveryItem) {
  using platform::headless::KeyScript;
  using platform::headless::ScriptItem;
  // Has every kind of item, a wait of zero, a GIF with and without a name, and "~", the last
  // printable ASCII character.
  const std::string text = "aZ<Enter><Up><Alt-X><Ctrl-Break><wait 999999999><snap a_b-c.1><gif t><wait 0>~<gif><F12>";
  platform::headless::KeyScriptError error;
  const auto parsed = KeyScript::Parse(text, error);
  ASSERT_TRUE(parsed.has_value()) << error.message;
  std::vector<ScriptItem> items = Parse(text);
  // Remembers where the parsed items end, before more are added to the same list.
  const std::size_t fromText = items.size();
  // These go beyond the text above: codes outside printable ASCII, the highest extended code, and
  // names of 64 characters.
  items.push_back({Kind::Key, 0, {}});
  items.push_back({Kind::Key, 200, {}});
  items.push_back({Kind::Key, 127, {}});
  items.push_back({Kind::ExtendedKey, 255, {}});
  items.push_back({Kind::Snapshot, 0, std::string(64, 's')});
  items.push_back({Kind::Gif, 0, std::string(64, 'g')});
  items.push_back({Kind::Gif, 0, {}});
  // The first script holds only the parsed items and the second holds the added ones as well. The
  // parsed items begin the list, so one list serves to check both.
  for (const KeyScript& script : {*parsed, KeyScript(items)}) {
    std::size_t position = 0, next = 0, count = 0;
    KeyScript::Item item;
    // Read fills in the item at position and sets next to where the following one starts; it
    // returns false at the end. The caller has to move position on, or the same item would come
    // again.
    while (script.Read(position, item, next)) {
      ASSERT_LT(count, items.size());
      EXPECT_EQ(item.kind, items[count].kind) << "item " << count;
      EXPECT_EQ(item.value, items[count].value) << "item " << count;
      EXPECT_EQ(item.name, items[count].name) << "item " << count;
      position = next;
      ++count;
    }
    // The loop body does not know which script it has, so either length is accepted.
    EXPECT_TRUE(count == fromText || count == items.size()) << count;
    // The waits are 999999999 and 0, and none of the added items is a wait, so both scripts have
    // the same sum.
    EXPECT_EQ(script.TotalWait(), 999999999u);
  }
}

// A byte a key: a script typed at once is held in about the size of its text.
TEST(KeyScript, TheCompactFormTakesAByteAKey) {
  platform::headless::KeyScriptError error;
  // 100000 letters and one Enter make 100001 items.
  const auto script = platform::headless::KeyScript::Parse(std::string(100000, 'z') + "<Enter>", error);
  ASSERT_TRUE(script.has_value()) << error.message;
  std::size_t position = 0, next = 0, items = 0;
  platform::headless::KeyScript::Item item;
  while (script->Read(position, item, next)) {
    position = next;
    ++items;
  }
  EXPECT_EQ(items, 100001u);
  // The position is a byte offset, so ending at 100001 after as many items means one byte for
  // each, Enter included, though its name takes seven characters in the text.
  EXPECT_EQ(position, 100001u) << "bytes";
}

}  // namespace
