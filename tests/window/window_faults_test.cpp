// The window's faults: the close button in a pause, while cycling and in a long drawing,
// SIGINT as Ctrl-Break and SIGTERM, in a real window on Xvfb. How long the
// process took to end after the close request or the signal is recorded as the test's property
// "end_ms" (and printed), not asserted: it is a speed figure, for bench/ to judge.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/console.h"
#include "platform/platform.h"
#include "platform/window/signals.h"
#include "platform/window/window_backend.h"
#include "window_run.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class WindowFaults : public test::WindowRun {
 protected:
  // Ends the run by `end` (a close request or a signal) and returns the exit code, -1 for a
  // signal (see morveth_->signal()); records how long the end took.
  template <typename End>
  int EndTheRun(End end) {
    const Clock::time_point sent = Clock::now();
    end();
    const auto code = morveth_->Wait(60s);
    EXPECT_TRUE(code.has_value()) << "the program did not end";
    if (!code) return -2;
    const double ms = std::chrono::duration<double, std::milli>(morveth_->endSeen() - sent).count();
    RecordProperty("end_ms", std::to_string(ms));
    std::printf("[ figure   ] ended %.1f ms after the request\n", ms);
    return *code;
  }
  int CloseAndWait() {
    return EndTheRun([this] { CloseWindow(); });
  }
  int SignalAndWait(int signal) {
    return EndTheRun([this, signal] { kill(morveth_->pid(), signal); });
  }

  // Waits until the window's pixels are no longer `before`; false after a generous time.
  bool WindowChangesFrom(const std::vector<std::uint32_t>& before) {
    const auto deadline = Clock::now() + 20s;
    while (Clock::now() < deadline) {
      int width = 0, height = 0;
      const auto now = WindowPixels(width, height);
      if (!now.empty() && now != before) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
  std::vector<std::uint32_t> Pixels() {
    int width = 0, height = 0;
    return WindowPixels(width, height);
  }
};

TEST_F(WindowFaults, ClosingWhileThePaletteCyclesEndsWith255) {
  const std::string picture = HeadlessPicture("<Enter>ma");
  Launch();
  Keys({"Return", "m", "a"});
  ASSERT_TRUE(ScreenshotBecomes(picture)) << "the first Mandelbrot picture";
  ASSERT_TRUE(WindowShows(picture));
  const auto still = Pixels();
  Keys({"s"});
  ASSERT_TRUE(WindowChangesFrom(still)) << "the palette did not start cycling";
  const auto cycling = Pixels();
  ASSERT_TRUE(WindowChangesFrom(cycling)) << "the palette turned once and stopped";
  EXPECT_EQ(CloseAndWait(), 255);
  EXPECT_EQ(Complaints(), "");
}

// A stored picture draws in milliseconds, too fast to be sure of closing in its middle; the
// triangle at level 18 takes seconds.
TEST_F(WindowFaults, ClosingInALongDrawingEndsWith255) {
  Launch();
  Keys({"Return", "s", "1", "8", "Return"});
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(CloseAndWait(), 255);
  EXPECT_EQ(Output(), "");
}

// The farewell's line alone near the top: everything in the picture is its top-left colour
// except in the second and third text rows (the line and the cursor under it).
bool ShowsTheFarewell(const std::vector<std::uint32_t>& pixels, int width, int height) {
  if (pixels.empty()) return false;
  const auto place = test::Expected43(width, height);
  const auto row = [&](int textRow) { return place.y + textRow * 16 * place.h / 400; };
  const std::uint32_t background = pixels[static_cast<std::size_t>(place.y) * width + place.x];
  bool line = false;
  for (int y = place.y; y < place.y + place.h; ++y) {
    for (int x = place.x; x < place.x + place.w; ++x) {
      if (pixels[static_cast<std::size_t>(y) * width + x] == background) continue;
      if (y < row(1) - 1 || y > row(3) + 1) return false;
      line |= y < row(2);
    }
  }
  return line;
}

TEST_F(WindowFaults, ClosingInTheFarewellsPauseEndsWith255) {
  // The close must come in the 550 ms the farewell shows; on a machine too busy for that the
  // run ends with 0 by itself, and is tried again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    Launch();
    Keys({"Return"});
    ASSERT_TRUE(ScreenshotBecomes(HeadlessPicture("<Enter>"))) << "the main menu";
    WaitForTheNoticeToGo();
    const Clock::time_point typed = Clock::now();
    Keys({"x"});
    bool farewell = false;
    while (!farewell && Clock::now() < typed + 10s && !morveth_->Wait(0ms)) {
      int width = 0, height = 0;
      const auto pixels = WindowPixels(width, height);
      farewell = ShowsTheFarewell(pixels, width, height);
    }
    ASSERT_TRUE(farewell) << "the farewell was not seen";
    const int code = CloseAndWait();
    if (code == 0 && Clock::now() - typed > 500ms) {
      window_.clear();
      continue;
    }
    EXPECT_EQ(code, 255);
    EXPECT_EQ(Complaints(), "");
    return;
  }
  GTEST_SKIP() << "the close never came within the farewell's pause";
}

TEST_F(WindowFaults, InterruptIsCtrlBreakAtTheNextKeyRead) {
  Launch();
  Keys({"Return"});
  ASSERT_TRUE(ScreenshotBecomes(HeadlessPicture("<Enter>"))) << "the main menu";
  EXPECT_EQ(SignalAndWait(SIGINT), 255);
  EXPECT_EQ(morveth_->signal(), 0);
  EXPECT_EQ(Complaints(), "");
}

TEST_F(WindowFaults, InterruptInADrawingEndsWith255) {
  Launch();
  Keys({"Return", "m", "a"});
  EXPECT_EQ(SignalAndWait(SIGINT), 255);
  EXPECT_EQ(morveth_->signal(), 0);
  EXPECT_EQ(Output(), "");
}

std::set<std::string> Listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// SIGTERM ends the process by that signal, as it ends a headless run, in a wait or in a drawing;
// nothing is written, and the window goes with it.
class WindowTerminate : public WindowFaults, public testing::WithParamInterface<const char*> {};

TEST_P(WindowTerminate, EndsTheProcessByTheSignalAndLeavesNothing) {
  test::TempDir folder;
  for (const char* name : {"MAN.TXT", "Man.qor"}) fs::copy_file(fs::path(MORVETH_DATA_DIR) / name, folder / name);
  const auto before = Listing(folder.path());
  Launch(folder.path());
  std::vector<std::string> keys{"Return"};
  for (const char* k = GetParam(); *k; ++k) keys.push_back(std::string(1, *k));
  Keys(keys);
  EXPECT_EQ(SignalAndWait(SIGTERM), -1);
  EXPECT_EQ(morveth_->signal(), SIGTERM);
  EXPECT_EQ(Output(), "");
  EXPECT_EQ(Listing(folder.path()), before);
  EXPECT_EQ(CountScreenshots(), 0);
  const auto found = XDoTool({"search", "--name", "^MORVETH"});
  EXPECT_EQ(found.out, "") << "a window is left";
}

INSTANTIATE_TEST_SUITE_P(Moments, WindowTerminate, testing::Values("", "ma"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return *info.param ? std::string("InADrawing") : std::string("InTheMainMenu");
                         });

// Without a display: the signal, through the window's backend, ends a waiting key read as
// Ctrl-Break does, "^C" on the screen. In a process of its own, because SIGINT's flag stays set.
void ReadAKey() { GetKey(); }

bool CaretCAtTheStartOfARow() {
  for (int row = 0; row < platform::kTextRows; ++row) {
    const int cell = row * platform::kTextColumns * 2;
    if (platform::PeekByte(platform::video.text[cell]) == '^' &&
        platform::PeekByte(platform::video.text[cell + 2]) == 'C')
      return true;
  }
  return false;
}

TEST(WindowSignals, InterruptWakesAWaitingKeyReadAsCtrlBreak) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        platform::window::WindowBackend backend([](void*) {}, nullptr);
        platform::window::SignalWatch watch([&] { backend.PushBreak(); }, [] {});
        platform::InstallBackend(&backend);
        platform::ResetVideoHardware();
        std::thread program([&] { backend.Finish(platform::RunProgram(ReadAKey)); });
        while (!backend.ProgramWaiting()) std::this_thread::sleep_for(1ms);
        kill(getpid(), SIGINT);
        int code = -1;
        const bool ended = backend.WaitUntilFinished(20s, code);
        program.join();
        std::fprintf(stderr, "ended=%d caret=%d\n", ended, CaretCAtTheStartOfARow());
        std::_Exit(ended ? code : 1);
      },
      testing::ExitedWithCode(255), "ended=1 caret=1");
}

}  // namespace
