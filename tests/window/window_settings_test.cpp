// The window keeps its size, full screen, scaler and aspect from one run to the next (in the
// run's own XDG_CONFIG_HOME), a broken settings file costs one warning line and never the
// start, and the pointer hides over the picture. On a desktop (Xvfb with openbox); skipped
// where Xvfb, xdotool or openbox is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/backends/window/settings.h"
#include "test_support.h"
#include "window_run.h"
#include "x11_pointer.h"

namespace {

using namespace std::chrono_literals;

class WindowKeeps : public test::WindowOnADesktop {
 protected:
  std::filesystem::path SettingsFile() { return home_ / ".config" / "morveth" / "settings"; }
  std::string Kept() { return test::ReadFile(SettingsFile()); }
  void Start(const std::vector<std::string>& arguments = {}) {
    window_.clear();
    LaunchOptions options;
    options.arguments = arguments;
    Launch(options);
  }
  // Waits for the window to become `width` x `height`.
  bool SizeBecomes(int width, int height) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    int w = 0, h = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      if (!WindowPixels(w, h).empty() && w == width && h == height) return true;
      std::this_thread::sleep_for(50ms);
    }
    ADD_FAILURE() << "the window is " << w << "x" << h << ", not " << width << "x" << height;
    return false;
  }
};

TEST_F(WindowKeeps, ItsSizeAndFullScreenForTheNextRunUnlessTheCommandLineSaysOtherwise) {
  Start({"--scale", "2"});
  ASSERT_TRUE(SizeBecomes(640, 480));
  Keys({"alt+Return"});
  ASSERT_TRUE(SizeBecomes(3840, 2160));
  Keys({"Return", "x"});  // the title screen, then Exit
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_NE(Kept().find("scale=2\nfullscreen=yes\nscaler=sharp\naspect=4:3\n"), std::string::npos) << Kept();

  // As it was left: full screen, and the window at its size after Alt+Enter.
  Start();
  ASSERT_TRUE(SizeBecomes(3840, 2160));
  Keys({"alt+Return"});
  ASSERT_TRUE(SizeBecomes(640, 480));
  CloseWindow();
  EXPECT_EQ(ExitCode(), 255);
  EXPECT_NE(Kept().find("scale=2\nfullscreen=no\n"), std::string::npos) << Kept();

  // The command line wins, and what it gave is kept.
  Start({"--scale", "3", "--no-aspect", "--scaler", "nearest"});
  ASSERT_TRUE(SizeBecomes(960, 600));
  CloseWindow();
  EXPECT_EQ(ExitCode(), 255);
  EXPECT_NE(Kept().find("scale=3\nfullscreen=no\nscaler=nearest\naspect=16:10\n"), std::string::npos) << Kept();
  Start({"--aspect"});
  ASSERT_TRUE(SizeBecomes(960, 720));
  CloseWindow();
  EXPECT_EQ(ExitCode(), 255);

  // --no-settings neither reads nor writes them.
  const std::string before = Kept();
  Start({"--no-settings", "--scale", "1"});
  ASSERT_TRUE(SizeBecomes(320, 240));
  Keys({"alt+Return"});
  ASSERT_TRUE(SizeBecomes(3840, 2160));
  CloseWindow();
  EXPECT_EQ(ExitCode(), 255);
  EXPECT_EQ(Kept(), before);
  EXPECT_EQ(Complaints(), "");
}

TEST_F(WindowKeeps, NothingFromABrokenFileButOneWarningLine) {
  std::filesystem::create_directories(SettingsFile().parent_path());
  test::WriteFile(SettingsFile(), "scale=2\nfullscreen=perhaps\n");
  Start();
  int width = 0, height = 0;
  ASSERT_FALSE(WindowPixels(width, height).empty());
  EXPECT_NE(width, 640) << "the scale of the broken file was taken";
  EXPECT_LT(width, 3840) << "full screen";
  CloseWindow();
  EXPECT_EQ(ExitCode(), 255);
  const std::string complaints = Complaints();
  EXPECT_EQ(complaints.find("morveth: ignoring the window's settings "), 0u) << complaints;
  EXPECT_NE(complaints.find("line 2: fullscreen must be yes or no"), std::string::npos) << complaints;
  EXPECT_EQ(complaints.find('\n'), complaints.size() - 1) << "one line: " << complaints;
  // What this run used is kept in its place.
  std::string problem;
  EXPECT_TRUE(platform::window::ParseSettings(Kept(), problem).has_value()) << Kept();
}

TEST_F(WindowKeeps, ThePointerOutOfThePictureUntilTheMouseMoves) {
  Start();
  if (!test::PointerVisible(server_->display())) GTEST_SKIP() << "the pointer cannot be seen: no XFixes here";
  // Looks for the pointer to be shown (or hidden) within a generous time.
  auto becomes = [&](bool visible) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (test::PointerVisible(server_->display()) == visible) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  };
  XDoTool({"mousemove", "--window", window_, "50", "50"});
  EXPECT_TRUE(becomes(true)) << "the pointer does not show after a move";
  EXPECT_TRUE(becomes(false)) << "the pointer stays over the window at rest";
  XDoTool({"mousemove", "--window", window_, "80", "60"});
  EXPECT_TRUE(becomes(true)) << "the pointer does not come back when the mouse moves";
  Keys({"alt+Return"});
  EXPECT_TRUE(becomes(false)) << "the pointer stays in full screen";
  XDoTool({"mousemove", "--window", window_, "200", "200"});
  EXPECT_TRUE(becomes(true)) << "the pointer does not come back in full screen";
  CloseWindow();
  EXPECT_EQ(ExitCode(), 255);
}

}  // namespace
