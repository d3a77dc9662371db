// Long seeded random key scripts typed into the program as a process on the standard pictures:
// every kind of key, waits, Ctrl-Break and Sierpinski levels 0 to 6. A model of the menus
// follows the keys, so each run's exit code is known beforehand: the run must end with it, in
// bounded time, and it is always one of 0, 2, 106, 202, 254, 255.
//
// A failing run prints its seed; MORVETH_STRESS_SEED=N runs that seed alone, and its script is
// kept in the temporary folder as morveth-stress-N.keys.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/backends/headless/key_script.h"
#include "platform/runtime/integer_token.h"
#include "stress_support.h"
#include "support/test_support.h"

namespace {

constexpr int kDeepestLevel = 520;  // deeper levels stop with error 202 before drawing

// What the program is doing with the next code it reads, as far as the keys decide it.
class MenuModel {
 public:
  enum class Screen { Title, Menu, Catalogue, Palette, Level, Picture, Ended };

  Screen screen() const { return screen_; }
  int exitCode() const { return exitCode_; }
  const std::string& line() const { return line_; }

  void Read(int code) {
    if (skipScanCode_) {  // the line editor takes an extended key whole
      skipScanCode_ = false;
      return;
    }
    const int key = code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code;
    switch (screen_) {
      case Screen::Title:
      case Screen::Picture:  // WaitForKey: a 0 waits on for the scan code
        if (code != 0) screen_ = Screen::Menu;
        break;
      case Screen::Menu:
        if (key == 'M' || key == 'J') {
          julia_ = key == 'J';
          owed_ = 0;
          screen_ = Screen::Catalogue;
        } else if (key == 'S') {
          line_.clear();
          screen_ = Screen::Level;
        } else if (key == 'B') {
          screen_ = Screen::Picture;
        } else if (key == 'X') {
          End(0);
        }
        break;
      case Screen::Catalogue:
        if (key == 'X') {
          if (owed_ == 0)
            screen_ = Screen::Menu;
          else
            --owed_;
        } else if (key >= 'A' && key <= (julia_ ? 'I' : 'H')) {
          screen_ = Screen::Palette;
        } else {
          ++owed_;  // two more showings, one of them now
        }
        break;
      case Screen::Palette:
        if (key == 'X') screen_ = Screen::Catalogue;
        break;
      case Screen::Level: Edit(code); break;
      case Screen::Ended: break;
    }
  }

  // What Enter would do with the line as it stands: -1 reads another line, otherwise the
  // level, or 106 and 202 as exit codes of a stop (given as 1106 and 1202).
  int EnterOutcome() const {
    std::size_t start = line_.find_first_not_of(' ');
    if (start == std::string::npos) return -1;
    std::size_t end = line_.find(' ', start);
    if (end == std::string::npos) end = line_.size();
    const auto token =
        platform::ConvertIntegerToken(std::string_view(line_).substr(start, std::min<std::size_t>(end - start, 32)));
    if (!token.valid) return 1106;
    const auto level = static_cast<std::int16_t>(token.value);
    if (level < 0 || level > kDeepestLevel) return 1202;
    return level;
  }

  void Break() { End(255); }
  void RanOut() {
    if (screen_ != Screen::Ended) End(254);
  }

 private:
  void End(int code) {
    exitCode_ = code;
    screen_ = Screen::Ended;
  }

  void Edit(int code) {
    switch (code) {
      case 0: skipScanCode_ = true; break;
      case 13: {
        const int outcome = EnterOutcome();
        previous_ = line_;
        line_.clear();
        if (outcome == 1106 || outcome == 1202)
          End(outcome - 1000);
        else if (outcome >= 0)
          screen_ = Screen::Picture;
        break;
      }
      case 8:
      case 19:
        if (!line_.empty()) line_.pop_back();
        break;
      case 27:
      case 1: line_.clear(); break;
      case 4:
      case 6:
        while (line_.size() < previous_.size() && line_.size() < 126) {
          line_ += previous_[line_.size()];
          if (code == 4) break;
        }
        break;
      default:
        if (code >= 32 && line_.size() < 126) line_ += static_cast<char>(code);
    }
  }

  Screen screen_ = Screen::Title;
  bool julia_ = false;
  long owed_ = 0;
  std::string line_, previous_;
  bool skipScanCode_ = false;
  int exitCode_ = 254;
};

struct Key {
  std::string text;        // as written in the script
  std::vector<int> codes;  // as the program reads them
};

const std::vector<std::string> kExtendedNames = {
    "Up",       "Down",   "Left",    "Right", "Home",  "End",   "PgUp",     "PgDn",      "Insert",
    "Delete",   "F1",     "F5",      "F10",   "F11",   "F12",   "Shift-F1", "Shift-F12", "Ctrl-F3",
    "Ctrl-F11", "Alt-F2", "Alt-F12", "Alt-A", "Alt-M", "Alt-S", "Alt-X",    "Alt-Z"};

class ScriptWriter {
 public:
  explicit ScriptWriter(std::uint64_t seed) : random_(seed) {}

  // A script of about `length` keys, and the exit code it must end with.
  std::string Write(long length, int& exitCode) {
    for (long n = 0; n < length && model_.screen() != MenuModel::Screen::Ended; ++n) Step();
    if (model_.screen() != MenuModel::Screen::Ended && Chance(0.3)) {
      Emit({"<wait " + std::to_string(Below(3000)) + "><Ctrl-Break>", {}});
      model_.Break();
    }
    model_.RanOut();
    exitCode = model_.exitCode();
    return script_;
  }

 private:
  bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
  int Below(int n) { return static_cast<int>(random_() % static_cast<std::uint64_t>(n)); }
  char OneOf(std::string_view s) { return s[static_cast<std::size_t>(Below(static_cast<int>(s.size())))]; }

  static Key Plain(char c) { return {c == '<' ? "<lt>" : std::string(1, c), {static_cast<unsigned char>(c)}}; }

  // Any key at all: printable, named, Ctrl-letter or extended. Enter only when allowed.
  Key AnyKey(bool enter) {
    switch (Below(5)) {
      case 0: {
        static const std::vector<std::pair<std::string, int>> kNamed = {
            {"<Esc>", 27}, {"<Backspace>", 8}, {"<Tab>", 9}, {"<Space>", 32}, {"<lt>", '<'}, {"<Enter>", 13}};
        const auto& [name, code] = kNamed[static_cast<std::size_t>(Below(enter ? 6 : 5))];
        return {name, {code}};
      }
      case 1: {
        int letter = Below(26);
        if (!enter && letter == 'M' - 'A') letter = 0;  // Ctrl-M is Enter
        return {std::string("<Ctrl-") + static_cast<char>('A' + letter) + ">", {letter + 1}};
      }
      case 2: {
        const std::string& name =
            kExtendedNames[static_cast<std::size_t>(Below(static_cast<int>(kExtendedNames.size())))];
        return {"<" + name + ">", {0, *platform::headless::ExtendedKeyScanCode(name)}};
      }
      default: return Plain(static_cast<char>(32 + Below(95)));
    }
  }

  void Emit(const Key& key) {
    script_ += key.text;
    for (const int code : key.codes) model_.Read(code);
  }

  void Step() {
    using Screen = MenuModel::Screen;
    if (Chance(0.03)) script_ += "<wait " + std::to_string(Below(1500)) + ">";
    if (model_.screen() == Screen::Level) return LevelStep();
    if (Chance(0.1)) return Emit(AnyKey(true));
    switch (model_.screen()) {
      case Screen::Title:
      case Screen::Picture: return Emit(Plain(OneOf("x m1")));
      case Screen::Menu:
        // Exit now and then, but mostly somewhere else.
        return Emit(Plain(Chance(0.004) ? OneOf("xX") : OneOf("mMjJsSbBmjsmjq")));
      case Screen::Catalogue: return Emit(Plain(OneOf("abcdefghiABCIxXxXxz9")));
      case Screen::Palette:
        if (Chance(0.3)) script_ += "<wait " + std::to_string(Below(800)) + ">";
        return Emit(Plain(OneOf("1234sSrRxXxq")));
      default: return;
    }
  }

  // The level line: typed levels 0 to 6 in every form, editing keys, and now and then a line
  // that stops the program; never a level that would draw for hours.
  void LevelStep() {
    if (Chance(0.5)) {
      Emit({"<Esc>", {27}});
      static const std::vector<std::pair<std::string, std::string>> kForms = {
          {"", ""}, {" ", " "}, {"+", ""}, {"$", ""}, {"0", ""}, {"$000", ""}, {"", "  rest"}};
      const auto& [before, after] = kForms[static_cast<std::size_t>(Below(static_cast<int>(kForms.size())))];
      std::string typed = before + static_cast<char>('0' + Below(7)) + after;
      if (Chance(0.04)) typed = Chance(0.5) ? std::to_string(-1 - Below(9)) : "999";  // too deep: 202
      for (const char c : typed) Emit(Plain(c));
    } else if (Chance(0.7)) {
      static const std::vector<Key> kEditing = {{"<Backspace>", {8}}, {"<Ctrl-S>", {19}}, {"<Esc>", {27}},
                                                {"<Ctrl-A>", {1}},    {"<Ctrl-D>", {4}},  {"<Ctrl-F>", {6}}};
      if (Chance(0.4))
        Emit(kEditing[static_cast<std::size_t>(Below(static_cast<int>(kEditing.size())))]);
      else if (Chance(0.5))
        Emit(Plain(OneOf("0123456789 $+-x")));
      else
        Emit(AnyKey(false));
      return;
    }
    const int outcome = model_.EnterOutcome();
    const bool stops = outcome > 1000;
    if ((outcome >= 0 && outcome <= 6) || outcome == -1 || (stops && Chance(0.2)))
      Emit({"<Enter>", {13}});
    else
      Emit({"<Esc>", {27}});
  }

  std::mt19937_64 random_;
  MenuModel model_;
  std::string script_ = "";
};

std::vector<std::uint64_t> Seeds() {
  if (const char* seed = std::getenv("MORVETH_STRESS_SEED")) return {std::strtoull(seed, nullptr, 10)};
  std::vector<std::uint64_t> seeds;
  for (long i = 1; i <= stress::Scaled(40, 8); ++i) seeds.push_back(static_cast<std::uint64_t>(i));
  return seeds;
}

TEST(RandomKeys, EveryRunEndsWithItsExitCode) {
  const std::set<int> kDefined = {0, 2, 106, 202, 254, 255};
  const long length = stress::Scaled(3000, 300);
  std::map<int, int> endings;
  for (const std::uint64_t seed : Seeds()) {
    int expected = -1;
    const std::string script = ScriptWriter(seed).Write(length, expected);
    test::TempDir dir;
    const std::string keysFile = (dir / "random.keys").string();
    test::WriteFile(keysFile, script);
    const auto result = test::RunMorveth(
        {"--headless", "--keys-file", keysFile, "--dir", MORVETH_DATA_DIR, "--snapshots", dir.path().string()},
        dir.path(), 300);
    ++endings[result.exitCode];
    const bool good = result.exitCode == expected && kDefined.count(result.exitCode);
    if (!good || std::getenv("MORVETH_STRESS_SEED")) {
      const auto kept = std::filesystem::temp_directory_path() / ("morveth-stress-" + std::to_string(seed) + ".keys");
      test::WriteFile(kept, script);
    }
    EXPECT_TRUE(good) << "seed " << seed << ": exit code " << result.exitCode << ", expected " << expected
                      << "; replay with MORVETH_STRESS_SEED=" << seed << " (script kept as morveth-stress-" << seed
                      << ".keys in the temporary folder)\n"
                      << result.err;
    if (expected == 106 || expected == 202) {
      EXPECT_TRUE(result.err.starts_with("Runtime error " + std::to_string(expected) + " at "))
          << "seed " << seed << ": " << result.err;
    } else {
      EXPECT_EQ(result.err, "") << "seed " << seed;
    }
  }
  std::string summary;
  for (const auto& [code, runs] : endings) summary += std::to_string(code) + ":" + std::to_string(runs) + " ";
  RecordProperty("endings", summary);
}

}  // namespace
