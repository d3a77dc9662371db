// The window's settings kept between runs: what a file may hold, what a broken or strange one
// gives, how they are written, where they are kept, and that the command line wins.
#include "platform/backends/window/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/host/settings_file.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using platform::ScalerKind;
using platform::WindowOptions;
using platform::window::FormatSettings;
using platform::window::ParseSettings;
using platform::window::ReadSettings;
using platform::window::WindowSettings;
using platform::window::WriteSettings;

// One text for ParseSettings and what must come of it: either settings, or a refusal whose reason
// contains `problem`.
struct ParseCase {
  const char* text;
  std::optional<WindowSettings> settings;  // nullopt: refused
  // Empty for the accepted texts: an empty string is found in every string, so the check of the
  // reason then passes whatever it says.
  const char* problem = "";                // part of the reason
};

// The values in WindowSettings are scale, keep 4:3, fullscreen and scaler; a name the text leaves
// out keeps its default. Scale runs from 1 to 16, so 0 and 17 are the nearest refused values, and
// a number too large for an integer is refused like them. Line numbers count comment lines, and a
// blank before a name is not trimmed.
const ParseCase kParseCases[] = {
    {"", WindowSettings{}},
    {"# nothing but a comment\n\n", WindowSettings{}},
    {"scale=3\nfullscreen=yes\nscaler=nearest\naspect=16:10\n", WindowSettings{3, false, true, ScalerKind::Nearest}},
    {"scale=16\r\nfullscreen=no\r\n", WindowSettings{16, true, false, ScalerKind::Sharp}},
    {"aspect=4:3", WindowSettings{0, true, false, ScalerKind::Sharp}},  // no line end at the end
    {"scale=0\n", std::nullopt, "line 1: scale must be"},
    {"scale=17\n", std::nullopt, "scale must be"},
    {"scale=2x\n", std::nullopt, "scale must be"},
    {"scale=\n", std::nullopt, "scale must be"},
    {"scale=99999999999999999999\n", std::nullopt, "scale must be"},
    {"# a comment\nfullscreen=maybe\n", std::nullopt, "line 2: fullscreen must be yes or no"},
    {"scaler=bilinear\n", std::nullopt, "scaler must be sharp or nearest"},
    {"aspect=1:1\n", std::nullopt, "aspect must be 4:3 or 16:10"},
    {"colour=blue\n", std::nullopt, "no setting is called \"colour\""},
    {"scale 3\n", std::nullopt, "not NAME=VALUE"},
    {" scale=3\n", std::nullopt, "no setting"},
};

TEST(WindowSettings, ParsesWhatItWritesAndRefusesTheRest) {
  for (const auto& c : kParseCases) {
    std::string problem;
    const auto settings = ParseSettings(c.text, problem);
    EXPECT_EQ(settings, c.settings) << c.text;
    EXPECT_NE(problem.find(c.problem), std::string::npos) << c.text << ": " << problem;
  }
  // The default settings have scale 0, which the parser refuses as "scale=0". Their round trip
  // therefore holds only if FormatSettings writes an unchosen size in some other way.
  for (const WindowSettings& s : {WindowSettings{}, WindowSettings{1, false, true, ScalerKind::Nearest},
                                  WindowSettings{16, true, false, ScalerKind::Sharp}}) {
    std::string problem;
    EXPECT_EQ(ParseSettings(FormatSettings(s), problem), s) << FormatSettings(s);
  }
}

// ReadSettings gives nullopt both for a missing file and for a bad one; only the warning tells
// them apart, being empty for the missing file.
TEST(WindowSettings, AMissingFileIsNoneAndABadOneIsOneWarningLine) {
  test::TempDir dir;
  std::string warning;
  EXPECT_EQ(ReadSettings(dir / "missing", warning), std::nullopt);
  EXPECT_EQ(warning, "");

  // The first line is valid, yet nothing of it is kept: one bad line refuses the whole file.
  test::WriteFile(dir / "bad", "scale=2\nscale=banana\n");
  EXPECT_EQ(ReadSettings(dir / "bad", warning), std::nullopt);
  EXPECT_NE(warning.find("line 2: scale must be"), std::string::npos) << warning;
  EXPECT_NE(warning.find("starting with the defaults"), std::string::npos) << warning;

  // As text this is a single comment, which the parser would accept, so it is refused for its
  // length.
  test::WriteFile(dir / "long", std::string(100000, '#'));
  EXPECT_EQ(ReadSettings(dir / "long", warning), std::nullopt);
  EXPECT_FALSE(warning.empty());

  fs::create_directory(dir / "folder");
  // Opening a FIFO without a writer in the ordinary way would block, and the test would hang.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  // The line break in the name would split the warning in two if the path were copied into it
  // unchanged.
  test::WriteFile(dir / "bad\nname", "colour=blue\n");
  for (const char* name : {"folder", "fifo", "bad\nname"}) {
    EXPECT_EQ(ReadSettings(dir / name, warning), std::nullopt) << name;
    EXPECT_FALSE(warning.empty()) << name;
    EXPECT_EQ(warning.find('\n'), std::string::npos) << "one line: " << warning;
  }
}

TEST(WindowSettings, AnUnreadableFileIsOneWarningLine) {
  if (geteuid() == 0) GTEST_SKIP() << "running as root, which reads every file whatever its permissions";
  test::TempDir dir;
  test::WriteFile(dir / "settings", "scale=2\n");
  // The file exists but cannot be opened, which must not pass for a missing file: that one gives
  // no warning.
  fs::permissions(dir / "settings", fs::perms::none);
  std::string warning;
  EXPECT_EQ(ReadSettings(dir / "settings", warning), std::nullopt);
  EXPECT_FALSE(warning.empty());
}

// WriteSettings returns an empty string when the file was written and otherwise the reason it was
// not.
TEST(WindowSettings, AreWrittenWholeInAFolderMadeForThemAndNeverThroughALink) {
  test::TempDir dir;
  const WindowSettings kept{4, false, true, ScalerKind::Nearest};
  // Neither config nor morveth exists yet, so the first write has to make both folders.
  const fs::path file = dir / "config" / "morveth" / "settings";
  EXPECT_EQ(WriteSettings(file, kept), "");
  std::string warning;
  EXPECT_EQ(ReadSettings(file, warning), kept) << warning;

  // A link at the name is replaced, and what it named is left as it was.
  test::WriteFile(dir / "other", "someone else's\n");
  fs::remove(file);
  fs::create_symlink(dir / "other", file);
  // Opening the name for writing would follow the link and overwrite the other file. Instead the
  // link itself gives way to a regular file.
  EXPECT_EQ(WriteSettings(file, kept), "");
  EXPECT_FALSE(fs::is_symlink(file));
  EXPECT_EQ(test::ReadFile(dir / "other"), "someone else's\n");

  // Anything but a file is left alone, with one line.
  fs::remove(file);
  // Nobody reads from this FIFO, so a blocking open for writing would never return. The kind of
  // file has to be known before that.
  ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
  const std::string problem = WriteSettings(file, kept);
  EXPECT_NE(problem.find("not a regular file"), std::string::npos) << problem;
  EXPECT_TRUE(fs::is_fifo(file));

  // A file where the folder should be: nothing written, one line.
  test::WriteFile(dir / "plain", "x");
  // "plain" is a file, so no folder can be made beneath it. The failure comes back as text, and
  // the file keeps its content.
  EXPECT_NE(WriteSettings(dir / "plain" / "morveth" / "settings", kept), "");
  EXPECT_EQ(test::ReadFile(dir / "plain"), "x");
}

// WithSettings decides each setting by itself: the command line's value where its Given flag is
// set, the file's value otherwise. `kept` differs from the defaults in every field, so each check
// can tell where the value came from.
TEST(WindowSettings, TheCommandLineWins) {
  const WindowSettings kept{5, false, true, ScalerKind::Nearest};
  WindowOptions none;
  const WindowOptions fromFile = platform::window::WithSettings(none, kept);
  EXPECT_EQ(fromFile.scale, 5);
  EXPECT_FALSE(fromFile.keepAspect);
  EXPECT_TRUE(fromFile.fullscreen);
  EXPECT_EQ(fromFile.scaler, ScalerKind::Nearest);

  WindowOptions given;
  given.scale = 2;
  // Aspect, fullscreen and scaler stay at their defaults and only their flags are set. A default
  // asked for on the command line must still win over the file, so comparing values with the
  // defaults would not do.
  given.scaleGiven = given.aspectGiven = given.fullscreenGiven = given.scalerGiven = true;
  const WindowOptions fromLine = platform::window::WithSettings(given, kept);
  EXPECT_EQ(fromLine.scale, 2);
  EXPECT_TRUE(fromLine.keepAspect);
  EXPECT_FALSE(fromLine.fullscreen);
  EXPECT_EQ(fromLine.scaler, ScalerKind::Sharp);

  // A file without a size leaves the size to be chosen.
  EXPECT_EQ(platform::window::WithSettings(none, WindowSettings{}).scale, 0);
}

// Sets an environment variable for one scope, or unsets it (nullptr).
class Environment {
 public:
  // Copies the old value before changing it, because setenv may invalidate what getenv returned.
  // Guards for the same variable can be nested: they are destroyed in reverse order, each
  // restoring what it found.
  Environment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~Environment() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the guard; the callers pass string
  // literals.
  const char* name_;
  // Empty if the variable was not set, so that the destructor unsets it again instead of leaving
  // an empty value.
  std::optional<std::string> old_;
};

TEST(WindowSettings, AreKeptInTheConfigurationFolder) {
  {
    const Environment config("XDG_CONFIG_HOME", "/some/config");
    EXPECT_EQ(platform::WindowSettingsFile(), fs::path("/some/config/morveth/settings"));
  }
  const Environment home("HOME", "/home/someone");
  // Unset, empty and relative all count as no configuration folder, and .config in the home is
  // used. The cast gives the list one element type, which a bare nullptr among string literals
  // would prevent.
  for (const char* config : {static_cast<const char*>(nullptr), "", "relative/config"}) {
    const Environment unset("XDG_CONFIG_HOME", config);
    EXPECT_EQ(platform::WindowSettingsFile(), fs::path("/home/someone/.config/morveth/settings"))
        << (config ? config : "(unset)");
  }
  // Without HOME, the user's home folder from the password database, or none at all.
  const Environment noHome("HOME", nullptr);
  const Environment noConfig("XDG_CONFIG_HOME", nullptr);
  const fs::path file = platform::WindowSettingsFile();
  // What the password database holds depends on the machine, so both outcomes are accepted. A
  // relative path is not, as it would change with the folder the program starts in.
  EXPECT_TRUE(file.empty() || (file.is_absolute() && file.filename() == "settings")) << file;
}

}  // namespace
