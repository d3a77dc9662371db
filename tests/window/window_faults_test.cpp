// The window's faults: the close button in a pause, while cycling and in a long drawing,
// SIGINT as Ctrl-Break and SIGTERM, in a real window on Xvfb. How long the
// process took to end after the close request or the signal is recorded as the test's property
// "end_ms" (and printed), not asserted: it is a speed figure, for bench/ to judge.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/backends/window/signals.h"
#include "platform/backends/window/window_backend.h"
#include "platform/machine/platform.h"
#include "platform/runtime/console.h"
#include "window_run.h"
#include "x11_window.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class WindowFaults : public test::WindowRun {
 protected:
  // A folder whose Mandelbrot picture A is a FIFO with a writer that never writes: choosing it
  // keeps the program drawing for good. Returns the writer's descriptor (close it at the end).
  int FolderWithAPictureThatNeverEnds(const test::TempDir& folder) {
    fs::copy_file(fs::path(MORVETH_DATA_DIR) / "MAN.TXT", folder / "MAN.TXT");
    if (mkfifo((folder / "Man.qor").c_str(), 0600) != 0) return -1;
    return open((folder / "Man.qor").c_str(), O_RDWR);
  }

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

// Every picture of the program draws in milliseconds now, too fast to be sure of closing in its
// middle; a picture from a FIFO whose writer never writes keeps the program drawing for good.
TEST_F(WindowFaults, ClosingInALongDrawingEndsWith255) {
  test::TempDir folder;
  const int writer = FolderWithAPictureThatNeverEnds(folder);
  ASSERT_GE(writer, 0);
  Launch(folder.path());
  Keys({"Return", "m", "a"});
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(CloseAndWait(), 255);
  close(writer);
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

// The display going away, or the window destroyed by another client: one line naming the
// display and exit code 69, whatever the program was doing (here: waiting in the main menu, or
// showing a run-time error's message until a key).
class DisplayGoesAway : public WindowFaults, public testing::WithParamInterface<bool> {};

TEST_P(DisplayGoesAway, EndsWith69AndOneLine) {
  const bool showingAnError = GetParam();
  test::TempDir folder;
  fs::copy_file(fs::path(MORVETH_DATA_DIR) / "MAN.TXT", folder / "MAN.TXT");  // and no pictures
  Launch(folder.path());
  Keys({"Return"});
  if (showingAnError) {
    Keys({"m", "a"});
    const auto deadline = Clock::now() + 20s;
    while (Output().find("Runtime error 002") == std::string::npos && Clock::now() < deadline)
      std::this_thread::sleep_for(10ms);
    ASSERT_NE(Output().find("Runtime error 002"), std::string::npos) << Output();
  } else {
    ASSERT_TRUE(ScreenshotBecomes(HeadlessPicture("<Enter>", folder.path()))) << "the main menu";
  }
  const std::string before = Output();
  const std::string display = server_->display();
  EXPECT_EQ(EndTheRun([this] { server_->Stop(); }), 69);
  EXPECT_EQ(Output(), before + "morveth: the display " + display + " went away\n");
}

INSTANTIATE_TEST_SUITE_P(Moments, DisplayGoesAway, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
  return info.param ? std::string("ShowingARunTimeError") : std::string("InTheMainMenu");
});

TEST_F(WindowFaults, AWindowDestroyedByAnotherClientEndsWith69AndOneLine) {
  Launch();
  Keys({"Return"});
  ASSERT_TRUE(ScreenshotBecomes(HeadlessPicture("<Enter>"))) << "the main menu";
  const std::string before = Output();  // the screenshots' lines
  EXPECT_EQ(EndTheRun([this] { ASSERT_TRUE(test::DestroyWindow(server_->display(), std::stoul(window_))); }), 69);
  const std::string output = Output().substr(before.size());
  EXPECT_TRUE(output.starts_with("morveth: the window on display " + server_->display() + " was destroyed")) << output;
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
}

// Another program makes the window larger than any screen: it is brought back to a size whose
// pixels can be had, and the program goes on.
TEST_F(WindowFaults, AWindowResizedBeyondAnyScreenIsBroughtBack) {
  Launch();
  Keys({"Return"});
  ASSERT_TRUE(ScreenshotBecomes(HeadlessPicture("<Enter>"))) << "the main menu";
  const std::string before = Output();  // the screenshots' lines
  ASSERT_EQ(XDoTool({"windowsize", window_, "32767", "32767"}).exitCode, 0);
  int width = 0, height = 0;
  const auto deadline = Clock::now() + 20s;
  do {
    std::this_thread::sleep_for(50ms);
    const auto geometry = XDoTool({"getwindowgeometry", "--shell", window_}).out;
    const auto field = [&](const char* name) {
      const auto at = geometry.find(name);
      return at == std::string::npos ? 0 : std::atoi(geometry.c_str() + at + std::strlen(name));
    };
    width = field("WIDTH=");
    height = field("HEIGHT=");
  } while ((width > 8192 || height > 8192 || width == 0) && Clock::now() < deadline);
  EXPECT_LE(width, 8192);
  EXPECT_LE(height, 8192);
  Keys({"x"});
  EXPECT_EQ(ExitCode(), 0) << Output();
  EXPECT_EQ(Output(), before);
}

// SIGTERM ends the process by that signal at once even while the X server answers nothing.
TEST_F(WindowFaults, TerminateEndsTheProcessWhileTheServerIsFrozen) {
  Launch();
  Keys({"Return"});
  ASSERT_TRUE(ScreenshotBecomes(HeadlessPicture("<Enter>"))) << "the main menu";
  server_->Freeze();
  std::this_thread::sleep_for(300ms);  // long enough for the window's thread to wait on the server
  const int code = SignalAndWait(SIGTERM);
  server_->Thaw();
  EXPECT_EQ(code, -1);
  EXPECT_EQ(morveth_->signal(), SIGTERM);
}

// A picture that never ends (from a FIFO whose writer never writes): the first Ctrl-Break waits
// for the program, a second one ends the process with 255, from the keyboard or as SIGINT.
class SecondBreak : public WindowFaults, public testing::WithParamInterface<bool> {};

TEST_P(SecondBreak, EndsALongDrawingWith255) {
  const bool signal = GetParam();
  test::TempDir folder;
  const int writer = FolderWithAPictureThatNeverEnds(folder);
  ASSERT_GE(writer, 0);
  Launch(folder.path());
  Keys({"Return", "m", "a"});
  std::this_thread::sleep_for(300ms);
  auto sendBreak = [&] {
    if (signal) {
      kill(morveth_->pid(), SIGINT);
    } else {
      Keys({"ctrl+Pause"});
    }
  };
  sendBreak();
  std::this_thread::sleep_for(500ms);
  ASSERT_FALSE(morveth_->Wait(0ms).has_value()) << "the first Ctrl-Break ended the run";
  EXPECT_EQ(EndTheRun(sendBreak), 255);
  close(writer);
  EXPECT_EQ(morveth_->signal(), 0);
  EXPECT_EQ(Output(), "");
}

INSTANTIATE_TEST_SUITE_P(From, SecondBreak, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
  return info.param ? std::string("Interrupt") : std::string("Keyboard");
});

// No display to be had: the one line names the display that was tried.
TEST(WindowWithoutDisplay, NamesTheDisplayItTried) {
  test::TempDir folder;
  std::string display = ":64999";
  while (fs::exists("/tmp/.X11-unix/X" + display.substr(1))) display += "9";
  {
    test::Child morveth(MORVETH_BINARY, {}, folder.path(), {{"DISPLAY", display}, {"WAYLAND_DISPLAY", ""}},
                        folder / "out");
    EXPECT_EQ(morveth.Wait(60s), 69);
  }
  const std::string output = test::ReadFile(folder / "out");
  EXPECT_NE(output.find("DISPLAY=" + display), std::string::npos) << output;
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
}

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
        platform::window::SignalWatch watch([&] { return backend.PushBreak(); });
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
