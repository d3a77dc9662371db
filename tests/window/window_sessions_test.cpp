// Sessions in a real window on a desktop (Xvfb with openbox): a session typed with xdotool and
// recorded with --record gives, run headless, the snapshots its screenshots are, and --play of
// it ends on the screen it ended on before the keyboard comes back; a screenshot given to
// --replay opens as the screen it shows. Skipped where Xvfb, xdotool or openbox is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"
#include "window_run.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class WindowSessions : public test::WindowOnADesktop {
 protected:
  std::set<fs::path> Pngs() {
    std::set<fs::path> found;
    for (const auto& entry : fs::directory_iterator(pictures_.path())) {
      if (entry.path().extension() == ".png") found.insert(entry.path());
    }
    return found;
  }
  // Screenshots are named after the second they are taken in: each of a session in a second of
  // its own, as the recording names its snapshots after them.
  void NextSecond() {
    while (std::time(nullptr) == lastSecond_) std::this_thread::sleep_for(10ms);
    lastSecond_ = std::time(nullptr);
  }
  bool ScreenshotBecomesAfterASecond(const std::string& expected) {
    NextSecond();
    const bool became = ScreenshotBecomes(expected);
    lastSecond_ = std::time(nullptr);
    return became;
  }
  // PrintScreen, and the screenshot it saved, moved into `kept_`; "" when none came.
  fs::path Shoot() {
    NextSecond();
    const std::set<fs::path> before = Pngs();
    Keys({"Print"});
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      for (const fs::path& png : Pngs()) {
        if (before.count(png)) continue;
        // Written whole, then announced.
        EXPECT_NE(OutputFind("morveth: saved the screen as " + png.string() + "\n"), std::string::npos);
        const fs::path kept = kept_.path() / png.filename();
        fs::rename(png, kept);
        return kept;
      }
      std::this_thread::sleep_for(20ms);
    }
    return {};
  }
  void SetUp() override {
    test::WindowOnADesktop::SetUp();
    if (IsSkipped()) return;
    // Screenshots already in the pictures folder are kept where they are.
    for (const fs::path& png : Pngs()) fs::rename(png, kept_.path() / png.filename());
  }

  test::TempDir kept_, work_;
  std::time_t lastSecond_ = 0;
};

std::string TextChunk(const fs::path& png, const std::string& keyword) {
  for (const auto& [key, text] : test::PngTextChunks(test::ReadFile(png))) {
    if (key == keyword) return text;
  }
  return "(none)";
}

TEST_F(WindowSessions, ARecordedSessionPlaysHeadlessAndInTheWindowToTheSameScreens) {
  const fs::path recording = work_ / "session.keys";
  LaunchOptions options;
  options.arguments = {"--record", recording.string(), "--screenshot", "raw"};
  Launch(options);
  Keys({"Return", "m", "e"});
  ASSERT_TRUE(ScreenshotBecomesAfterASecond(HeadlessPicture("<Enter>me")));
  std::vector<fs::path> shots;
  Keys({"2", "s"});
  std::this_thread::sleep_for(1500ms);
  shots.push_back(Shoot());  // while the palette turns
  std::this_thread::sleep_for(400ms);
  Keys({"r"});
  std::this_thread::sleep_for(700ms);
  Keys({"4"});
  std::this_thread::sleep_for(300ms);  // the program sees a key at the end of a step
  shots.push_back(Shoot());
  Keys({"x", "x", "j", "c"});
  ASSERT_TRUE(ScreenshotBecomesAfterASecond(HeadlessPicture("<Enter>jc")));
  Keys({"r"});
  std::this_thread::sleep_for(900ms);
  shots.push_back(Shoot());
  Keys({"3"});  // a screen the session shows only at its end
  std::this_thread::sleep_for(300ms);
  shots.push_back(Shoot());
  CloseWindow();
  ASSERT_EQ(ExitCode(), 255);
  EXPECT_EQ(Complaints(), "");
  for (const fs::path& shot : shots) ASSERT_FALSE(shot.empty()) << "a screenshot did not come";
  EXPECT_EQ(TextChunk(shots[1], "Title"), "Mandelbrot picture E (Whirlpol), palette 4");
  EXPECT_EQ(TextChunk(shots[3], "Title"), "Julia picture C (Jul2), palette 3");

  // Headless, the recording's snapshots are the screenshots, named as they were.
  ASSERT_TRUE(fs::exists(recording)) << Output();
  test::TempDir snapshots;
  const auto headless = test::RunMorveth({"--headless", "--dir", MORVETH_DATA_DIR, "--keys-file", recording.string(),
                                          "--snapshots", snapshots.path().string()},
                                         work_.path());
  EXPECT_EQ(headless.exitCode, 254) << headless.err;
  for (const fs::path& shot : shots) {
    const fs::path snapshot = snapshots.path() / shot.filename();
    ASSERT_TRUE(fs::exists(snapshot)) << shot.filename() << " not in the recording:\n" << test::ReadFile(recording);
    EXPECT_EQ(test::DecodePng(test::ReadFile(snapshot)), test::DecodePng(test::ReadFile(shot)))
        << shot.filename() << " differs; the recording:\n"
        << test::ReadFile(recording);
    // And both say the same of how the screen was reached.
    EXPECT_EQ(TextChunk(snapshot, "morveth:keys"), TextChunk(shot, "morveth:keys")) << shot.filename();
  }

  // Played in the window, the session ends on its last screen; then the keyboard is ours.
  window_.clear();
  LaunchOptions play;
  play.arguments = {"--play", recording.string(), "--screenshot", "raw"};
  Launch(play);
  EXPECT_TRUE(ScreenshotBecomes(test::ReadFile(shots.back()))) << Output();
  Keys({"x"});
  EXPECT_TRUE(ScreenshotBecomes(HeadlessPicture("<Enter>j")));
  Keys({"x", "x"});
  EXPECT_EQ(ExitCode(), 0);
}

TEST_F(WindowSessions, AScreenshotGivenToReplayOpensAsItsScreenAndGoesOn) {
  Launch();
  Keys({"Return", "j", "g", "3"});
  ASSERT_TRUE(ScreenshotBecomes(HeadlessPicture("<Enter>jg3")));
  const fs::path shot = Shoot();
  ASSERT_FALSE(shot.empty());
  EXPECT_EQ(TextChunk(shot, "morveth:keys"), "<Enter>jg3");
  EXPECT_EQ(TextChunk(shot, "Software").rfind("morveth ", 0), 0u);
  CloseWindow();
  ASSERT_EQ(ExitCode(), 255);

  window_.clear();
  LaunchOptions replay;
  replay.arguments = {"--replay", shot.string()};
  Launch(replay);
  EXPECT_TRUE(ScreenshotBecomes(HeadlessPicture("<Enter>jg3")));
  Keys({"2"});
  EXPECT_TRUE(ScreenshotBecomes(HeadlessPicture("<Enter>jg32")));
  Keys({"x", "x", "x"});
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_EQ(Complaints(), "");
}

}  // namespace
