// PrintScreen in a real window on a desktop (Xvfb with openbox): the screen as the window shows
// it, 1600x1200, a picture exactly 5 x 6 times, into the pictures folder, or where the program
// was started when there is none, never into the pictures' --dir folder; a line on stderr
// says where; the raw frame with --screenshot raw. Skipped where Xvfb, xdotool or openbox is
// missing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "test_support.h"
#include "window_run.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class WindowScreenshots : public test::WindowOnADesktop {
 protected:
  // The PNG files in `folder`.
  static std::set<fs::path> Pngs(const fs::path& folder) {
    std::set<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() == ".png") found.insert(entry.path());
    }
    return found;
  }
  // Presses `key` and waits for one more PNG file in `folder`; returns it, or "" after a while.
  fs::path Shoot(const std::string& key, const fs::path& folder) {
    const std::set<fs::path> before = Pngs(folder);
    Keys({key});
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      for (const fs::path& png : Pngs(folder)) {
        if (!before.count(png)) return png;
      }
      std::this_thread::sleep_for(20ms);
    }
    return {};
  }
};

TEST_F(WindowScreenshots, APictureIsSavedFiveTimesAcrossAndSixDownIntoThePicturesFolder) {
  const test::Image picture = test::DecodePng(HeadlessPicture("<Enter>ma"));
  ASSERT_EQ(picture.width, 320);
  Launch();
  Keys({"Return", "m", "a"});
  ASSERT_TRUE(ScreenshotBecomes(HeadlessPicture("<Enter>ma")));
  const fs::path shot = Shoot("Print", pictures_.path());
  ASSERT_FALSE(shot.empty()) << "no screenshot in the pictures folder";
  EXPECT_EQ(shot.filename().string().rfind("morveth-", 0), 0u) << shot;
  const test::Image saved = test::DecodePng(test::ReadFile(shot));
  ASSERT_EQ(saved.width, 1600);
  ASSERT_EQ(saved.height, 1200);
  long wrong = 0;
  for (int y = 0; y < 1200; ++y) {
    for (int x = 0; x < 1600; ++x) wrong += saved.pixels[y * 1600 + x] != picture.pixels[(y / 6) * 320 + x / 5];
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_NE(OutputFind("morveth: saved the screen as " + shot.string() + "\n"), std::string::npos) << Output();
  CloseWindow();
  EXPECT_EQ(ExitCode(), 255);
  EXPECT_EQ(Complaints(), "");
}

TEST_F(WindowScreenshots, WithoutAPicturesFolderTheyGoWhereTheProgramStartedNotIntoItsDir) {
  test::TempDir data, start;
  for (const char* name : {"MAN.TXT", "Man.qor"}) fs::copy_file(fs::path(MORVETH_DATA_DIR) / name, data / name);
  LaunchOptions options;
  options.directory = data.path();
  options.startFolder = start.path();
  options.picturesFolder = false;  // and the home has no Pictures
  Launch(options);
  Keys({"Return"});
  // Ctrl + left Alt + S, for desktops that keep PrintScreen for their own screenshots.
  const fs::path shot = Shoot("ctrl+alt+s", start.path());
  ASSERT_FALSE(shot.empty()) << "no screenshot where the program started";
  EXPECT_TRUE(Pngs(data.path()).empty()) << "a screenshot among the pictures";
  fs::create_directory(home_ / "Pictures");
  EXPECT_FALSE(Shoot("Print", home_ / "Pictures").empty()) << "none in ~/Pictures once it is there";
  Keys({"x"});
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_EQ(Complaints(), "");
}

// A user-dirs.dirs that is a FIFO nobody writes into is as none: PrintScreen saves into the
// environment's pictures folder, and the window still closes.
TEST_F(WindowScreenshots, AUserDirsThatIsAFifoDoesNotHoldTheWindow) {
  fs::create_directories(home_ / ".config");
  ASSERT_EQ(mkfifo((home_ / ".config" / "user-dirs.dirs").c_str(), 0600), 0);
  Launch();
  Keys({"Return"});
  EXPECT_FALSE(Shoot("Print", pictures_.path()).empty()) << "no screenshot in the pictures folder";
  CloseWindow();
  EXPECT_EQ(ExitCode(), 255);
}

// The line that says where the screenshot went is one line, whatever the folder is called.
TEST_F(WindowScreenshots, AFolderNameWithALineEndIsShownAsOneLine) {
  test::TempDir start;
  fs::create_directory(start / "a\nb");
  LaunchOptions options;
  options.startFolder = start / "a\nb";
  options.picturesFolder = false;  // and the home has no Pictures
  Launch(options);
  Keys({"Return"});
  const fs::path shot = Shoot("Print", start / "a\nb");
  ASSERT_FALSE(shot.empty()) << "no screenshot where the program started";
  EXPECT_NE(OutputFind("morveth: saved the screen as " + (start / "a\\x0ab").string() + "/" + shot.filename().string() +
                       "\n"),
            std::string::npos)
      << Output();
  Keys({"x"});
  EXPECT_EQ(ExitCode(), 0);
}

TEST_F(WindowScreenshots, TheRawFrameWithItsOwnPixelsOnRequest) {
  const std::string expected = HeadlessPicture("<Enter>");
  LaunchOptions options;
  options.arguments = {"--screenshot", "raw"};
  Launch(options);
  Keys({"Return"});
  ASSERT_TRUE(ScreenshotBecomes(expected));
  const fs::path shot = Shoot("Print", pictures_.path());
  ASSERT_FALSE(shot.empty());
  const test::Image saved = test::DecodePng(test::ReadFile(shot));
  EXPECT_EQ(saved.width, 720);
  EXPECT_EQ(saved.height, 400);
  EXPECT_EQ(saved, test::DecodePng(expected));
  // Its pixels are as tall as a 4:3 monitor shows them: 1.35 times their width.
  const std::string png = test::ReadFile(shot);
  const std::size_t phys = png.find("pHYs");
  ASSERT_NE(phys, std::string::npos);
  auto number = [&](std::size_t at) {
    return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
           (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
  };
  EXPECT_NEAR(double(number(phys + 4)) / number(phys + 8), 1.35, 0.001);
  Keys({"x"});
  EXPECT_EQ(ExitCode(), 0);
}

}  // namespace
