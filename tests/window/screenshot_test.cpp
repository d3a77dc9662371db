// Where PrintScreen puts its pictures, what they are called and what they show.
#include "platform/backends/window/screenshot.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using platform::ScreenImage;
using platform::window::EnlargedScreen;
using platform::window::PicturesFolderFromUserDirs;
using platform::window::ScreenshotFolder;
using platform::window::ScreenshotPath;

// ScreenshotPath tries the plain time-stamped name first, then the same name with -2, -3 and so on
// until one is free. With the plain name, -2 and -3 taken, the answer is -4.
TEST(Screenshot, IsNamedAfterTheTimeAndNeverOverwrites) {
  test::TempDir folder;
  std::tm local{};
  // tm_year counts from 1900 and tm_mon from 0, so month 11 is December and appears as 12 in the
  // name.
  local.tm_year = 2026 - 1900;
  local.tm_mon = 11;
  local.tm_mday = 22;
  local.tm_hour = 9;
  local.tm_min = 5;
  local.tm_sec = 7;
  // -1 leaves it to mktime to find out whether summer time applies, so the result stands for
  // 09:05:07 local time in whatever zone the test runs.
  local.tm_isdst = -1;
  const std::time_t when = std::mktime(&local);
  EXPECT_EQ(ScreenshotPath(folder.path(), when), folder / "morveth-20261222-090507.png");
  test::WriteFile(folder / "morveth-20261222-090507.png", "x");
  test::WriteFile(folder / "morveth-20261222-090507-2.png", "x");
  // A check that follows links, as fs::exists does, would report this name as free.
  fs::create_symlink("nowhere", folder / "morveth-20261222-090507-3.png");  // a dangling link is a name taken
  EXPECT_EQ(ScreenshotPath(folder.path(), when), folder / "morveth-20261222-090507-4.png");
}

// The parser gets the file's text and the home folder, and gives an empty path when the text names
// no usable folder. It touches no disk, so the folders here need not exist.
TEST(Screenshot, ReadsThePicturesFolderAsXdgUserDirsWritesIt) {
  const fs::path home = "/home/someone";
  EXPECT_EQ(PicturesFolderFromUserDirs("XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", home), "/home/someone/Pictures");
  // Comment lines and other folders' lines are passed over, blanks around the assignment are
  // dropped, and \" inside the quotes becomes a plain quote.
  EXPECT_EQ(PicturesFolderFromUserDirs("# written by xdg-user-dirs-update\n"
                                       "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                       "  XDG_PICTURES_DIR=\"/srv/my \\\"pictures\\\"\"  \n",
                                       home),
            "/srv/my \"pictures\"");
  EXPECT_EQ(PicturesFolderFromUserDirs("XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n", home),
            "/home/someone/B");  // the last one counts, as in the shell
  EXPECT_EQ(PicturesFolderFromUserDirs("XDG_PICTURES_DIR=\"relative/path\"\n", home), "");
  EXPECT_EQ(PicturesFolderFromUserDirs("#XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", home), "");
  // Replacing $HOME by an empty home would give /Pictures at the root of the file system, so the
  // result is no folder instead.
  EXPECT_EQ(PicturesFolderFromUserDirs("XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", ""), "");
  EXPECT_EQ(PicturesFolderFromUserDirs("", home), "");
}

// The environment of one case: HOME, XDG_CONFIG_HOME and XDG_PICTURES_DIR set or unset, put
// back afterwards.
class Environment {
 public:
  // Saves the values in the order of kNames, so that saved_[i] belongs to kNames[i]. They are
  // copied into strings because a later setenv may invalidate what getenv returned. An unset
  // variable is kept as nullopt, apart from one set to an empty string.
  Environment() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  // Puts back each variable as it was, unsetting those that had not been set.
  ~Environment() {
    for (std::size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i])
        setenv(kNames[i], saved_[i]->c_str(), 1);
      else
        unsetenv(kNames[i]);
    }
  }
  // Changes the environment of the whole process. Only names listed in kNames are put back, and
  // only if an Environment was made before the change.
  static void Set(const char* name, const fs::path& value) { setenv(name, value.c_str(), 1); }

 private:
  static constexpr const char* kNames[] = {"HOME", "XDG_CONFIG_HOME", "XDG_PICTURES_DIR"};
  std::vector<std::optional<std::string>> saved_;
};

TEST(Screenshot, GoesToThePicturesFolderThenPicturesInTheHomeThenTheStartFolder) {
  // Must come before the first change, since the constructor records what it finds.
  const Environment environment;
  test::TempDir home, start, elsewhere;
  Environment::Set("HOME", home.path());
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_PICTURES_DIR");
  EXPECT_EQ(ScreenshotFolder(start.path()), start.path()) << "nothing else: the folder the program started in";

  fs::create_directory(home / "Pictures");
  EXPECT_EQ(ScreenshotFolder(start.path()), home / "Pictures");

  Environment::Set("XDG_PICTURES_DIR", elsewhere.path());
  EXPECT_EQ(ScreenshotFolder(start.path()), elsewhere.path()) << "the environment's";
  // A missing folder does not end the search: the next candidate, Pictures in the home, is tried
  // before the start folder.
  Environment::Set("XDG_PICTURES_DIR", elsewhere / "missing");
  EXPECT_EQ(ScreenshotFolder(start.path()), home / "Pictures") << "a folder that is not there";

  // user-dirs.dirs wins over the environment, as xdg-user-dir has it.
  fs::create_directories(home / ".config");
  fs::create_directory(elsewhere / "shots");
  test::WriteFile(home / ".config" / "user-dirs.dirs", "XDG_PICTURES_DIR=\"" + (elsewhere / "shots").string() + "\"\n");
  // The file names a subfolder and the environment its parent. Both exist, so the result shows
  // which of the two was asked first.
  Environment::Set("XDG_PICTURES_DIR", elsewhere.path());
  EXPECT_EQ(ScreenshotFolder(start.path()), elsewhere / "shots");
  // In XDG_CONFIG_HOME when that is set.
  test::TempDir config;
  // The new configuration folder is still empty, so the environment's folder counts again. The
  // user-dirs.dirs left in ~/.config is not read as a second choice.
  Environment::Set("XDG_CONFIG_HOME", config.path());
  EXPECT_EQ(ScreenshotFolder(start.path()), elsewhere.path());
  // "$HOME/" is how the desktop says there is none.
  test::WriteFile(config / "user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/\"\n");
  // XDG_PICTURES_DIR still names an existing folder here, so "none" in the file overrides the
  // environment too, and the search goes on with Pictures in the home.
  EXPECT_EQ(ScreenshotFolder(start.path()), home / "Pictures");
}

// A user-dirs.dirs that is not a small regular file is as none: read without waiting and
// without growing, whatever stands there; a relative XDG_PICTURES_DIR is no folder.
struct UserDirsCase {
  const char* name;
  // Sets up the case. It gets the path where user-dirs.dirs is looked for and an existing folder
  // that must not be chosen; the environment case uses neither.
  std::function<void(const fs::path& userDirs, const fs::path& pictures)> make;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in failure messages
// instead of the object's bytes.
void PrintTo(const UserDirsCase& c, std::ostream* os) { *os << c.name; }

class UserDirsThatIsNotOne : public testing::TestWithParam<UserDirsCase> {};

// make runs last, after the variables are cleared and the default folder exists, so that what it
// sets up is the only thing that could lead elsewhere.
TEST_P(UserDirsThatIsNotOne, LeavesTheDefaultFolder) {
  const Environment environment;
  test::TempDir home, start, elsewhere;
  Environment::Set("HOME", home.path());
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_PICTURES_DIR");
  fs::create_directories(home / ".config");
  fs::create_directory(home / "Pictures");
  GetParam().make(home / ".config" / "user-dirs.dirs", elsewhere.path());
  EXPECT_EQ(ScreenshotFolder(start.path()), home / "Pictures");
}

// A plain blocking open of the FIFO would wait forever for a writer, and reading /dev/zero to its
// end would never finish. Either mistake shows as a hanging test, not as a wrong folder.
const UserDirsCase kUserDirsCases[] = {
    {"AFifoWithoutAWriter", [](const fs::path& f, const fs::path&) { mkfifo(f.c_str(), 0600); }},
    {"ALinkToAnEndlessDevice", [](const fs::path& f, const fs::path&) { fs::create_symlink("/dev/zero", f); }},
    {"LongerThan64KiB",
     [](const fs::path& f, const fs::path& pictures) {
       // The filler is one long comment line, and the line after it is valid and names an existing
       // folder. Only the file's length can keep that folder from being chosen.
       test::WriteFile(f, std::string(64 << 10, '#') + "\nXDG_PICTURES_DIR=\"" + pictures.string() + "\"\n");
     }},
    {"ARelativePicturesFolderInTheEnvironment",
     [](const fs::path&, const fs::path&) { Environment::Set("XDG_PICTURES_DIR", "."); }},
};

// The case names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, UserDirsThatIsNotOne, testing::ValuesIn(kUserDirsCases),
                         [](const testing::TestParamInfo<UserDirsCase>& info) { return std::string(info.param.name); });

// Two screenshots in the same second both kept, under names of their own.
TEST(Screenshot, SavedInTheSameSecondAreBothKept) {
  // Both calls get the same time, so the second finds the first name taken and goes on to
  // candidate 2. The listing of exactly two entries also shows that no temporary file stays
  // behind.
  test::TempDir folder;
  const std::time_t when = 1767225600;
  const auto first = platform::window::SaveUnderTimeStampedName(folder.path(), when, ".png", "one");
  const auto second = platform::window::SaveUnderTimeStampedName(folder.path(), when, ".png", "two");
  EXPECT_NE(first, second);
  EXPECT_EQ(second, folder / platform::window::TimeStampedNames(when, ".png")(2));
  EXPECT_EQ(test::ReadFile(first), "one");
  EXPECT_EQ(test::ReadFile(second), "two");
  EXPECT_EQ(test::Listing(folder.path()).size(), 2u);
}

// A pixel aspect of 1.2 is 6/5, so 5 columns by 6 rows per pixel give square output pixels: 320 *
// 5 = 1600 and 200 * 6 = 1200.
TEST(Screenshot, EnlargesAPictureExactlyFiveTimesAcrossAndSixDown) {
  ScreenImage screen;
  screen.width = 320;
  screen.height = 200;
  screen.pixelAspect = 1.2;
  std::mt19937 random(3);
  // The top byte is always 0xFF and the colours are random, so a pixel copied from the wrong place
  // is almost sure to differ. The fixed seed repeats the same picture on every run.
  for (int i = 0; i < 320 * 200; ++i) screen.pixels.push_back(0xFF000000u | (random() & 0xFFFFFF));
  const ScreenImage enlarged = EnlargedScreen(screen, true);
  // The sizes are asserted, not just expected, because the loops below index the pixels by them.
  ASSERT_EQ(enlarged.width, 1600);
  ASSERT_EQ(enlarged.height, 1200);
  EXPECT_EQ(enlarged.pixelAspect, 1.0);
  for (int y = 0; y < 1200; ++y) {
    for (int x = 0; x < 1600; ++x) {
      ASSERT_EQ(enlarged.pixels[y * 1600 + x], screen.pixels[(y / 6) * 320 + x / 5]) << x << "," << y;
    }
  }
  // Without the monitor's aspect the factor is 5 both ways, so the height is 200 * 5 = 1000. The
  // last pixel, 1599,999, comes from 319,199, the last of the source.
  const ScreenImage square = EnlargedScreen(screen, false);
  EXPECT_EQ(square.width, 1600);
  EXPECT_EQ(square.height, 1000);
  EXPECT_EQ(square.pixels[999 * 1600 + 1599], screen.pixels.back());
}

}  // namespace
