// The program in a real window on a virtual X server (Xvfb): keys typed with xdotool, the
// PrintScreen screenshot compared with the headless snapshot of the same keys, the window
// closed as a window manager closes it, and the exit codes. Skipped where Xvfb or xdotool is
// missing or no X server starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/host/window_module.h"
#include "test_support.h"
#include "window_run.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::WindowRun;

TEST_F(WindowRun, ShowsWhatTheSnapshotsShowAndEndsWith255WhenClosed) {
  const std::string menu = HeadlessPicture("<Enter>");
  const std::string picture = HeadlessPicture("<Enter>ma");
  const std::string bands = HeadlessPicture("<Enter>ma2");
  ASSERT_NE(picture, bands);
  Launch();
  Keys({"Return"});
  EXPECT_TRUE(ScreenshotBecomes(menu)) << "the main menu";
  Keys({"m", "a"});
  EXPECT_TRUE(ScreenshotBecomes(picture)) << "the first Mandelbrot picture";
  EXPECT_TRUE(WindowShows(picture));
  Keys({"2"});
  EXPECT_TRUE(ScreenshotBecomes(bands)) << "the same in the band palette";
  EXPECT_TRUE(WindowShows(bands));
  CloseWindow();
  EXPECT_EQ(ExitCode(), 255);
  EXPECT_EQ(Complaints(), "");  // nothing on the terminal but where the screenshots went (nor a sanitizer's report)
}

TEST_F(WindowRun, ThroughARendererTheWindowShowsThePictureToo) {
  const std::string bands = HeadlessPicture("<Enter>ma2");
  Launch(MORVETH_DATA_DIR, "texture");  // on Xvfb the renderer is Mesa's software OpenGL
  Keys({"Return", "m", "a", "2"});
  EXPECT_TRUE(ScreenshotBecomes(bands));
  EXPECT_TRUE(WindowShows(bands));
  CloseWindow();
  EXPECT_EQ(ExitCode(), 255);
}

TEST_F(WindowRun, ThroughTheWindowsSurfaceTheWindowShowsThePictureToo) {
  const std::string bands = HeadlessPicture("<Enter>ma2");
  Launch(MORVETH_DATA_DIR, "surface");  // where X11's shared memory is not there
  Keys({"Return", "m", "a", "2"});
  EXPECT_TRUE(ScreenshotBecomes(bands));
  EXPECT_TRUE(WindowShows(bands));
  CloseWindow();
  EXPECT_EQ(ExitCode(), 255);
}

TEST_F(WindowRun, ClosingInTheMiddleOfADrawingEndsWith255) {
  Launch();
  Keys({"Return", "m", "a"});
  CloseWindow();
  EXPECT_EQ(ExitCode(), 255);
  EXPECT_EQ(Output(), "");
}

TEST_F(WindowRun, TheFarewellEndsTheRunWith0) {
  Launch();
  Keys({"Return", "x"});
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_EQ(Output(), "");
}

TEST_F(WindowRun, CtrlBreakEndsTheRunWith255) {
  Launch();
  Keys({"Return", "ctrl+Pause"});
  EXPECT_EQ(ExitCode(), 255);
  EXPECT_EQ(Output(), "");
}

TEST_F(WindowRun, ARunTimeErrorStaysOnTheScreenUntilAKey) {
  test::TempDir empty;  // no catalogue to read: error 2
  const std::string message = HeadlessPicture("<Enter>m", empty.path());
  Launch(empty.path());
  Keys({"Return", "m"});
  EXPECT_TRUE(ScreenshotBecomes(message)) << "the error message";
  EXPECT_FALSE(morveth_->Wait(0ms).has_value()) << "the window closed before a key was pressed";
  Keys({"space"});
  EXPECT_EQ(ExitCode(), 2);
  EXPECT_NE(Output().find("Runtime error 002 at "), std::string::npos) << Output();
}

// Without a display the program says so in one line and ends with 69, whatever SDL could
// fall back to.
class WindowWithoutDisplay : public testing::TestWithParam<const char*> {};

TEST_P(WindowWithoutDisplay, SaysSoInOneLineAndExits69) {
  test::TempDir folder;
  const std::string saved[2] = {std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "",
                                std::getenv("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : ""};
  const bool had[2] = {std::getenv("DISPLAY") != nullptr, std::getenv("WAYLAND_DISPLAY") != nullptr};
  unsetenv("WAYLAND_DISPLAY");
  if (*GetParam())
    setenv("DISPLAY", GetParam(), 1);
  else
    unsetenv("DISPLAY");
  const test::ProcessResult result = test::RunMorveth({}, folder.path(), 30);
  if (had[0])
    setenv("DISPLAY", saved[0].c_str(), 1);
  else
    unsetenv("DISPLAY");
  if (had[1]) setenv("WAYLAND_DISPLAY", saved[1].c_str(), 1);
  EXPECT_EQ(result.exitCode, 69);
  EXPECT_EQ(result.out, "");
  ASSERT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  EXPECT_EQ(result.err.rfind("morveth: cannot open a window: no display", 0), 0u) << result.err;  // module loaded
  EXPECT_NE(result.err.find("; use --headless\n"), std::string::npos) << result.err;
}

// SDL2 and the libraries it brings are loaded only for a window: a headless run and --version
// start without them (the dynamic loader lists what it loads under LD_DEBUG=libs).
TEST(WindowModule, IsNotLoadedWithoutAWindow) {
  test::TempDir folder;
  setenv("LD_DEBUG", "libs", 1);
  const test::ProcessResult version = test::RunMorveth({"--version"}, folder.path(), 30);
  const test::ProcessResult headless =
      test::RunMorveth({"--headless", "--keys", "x", "--dir", MORVETH_DATA_DIR, "--snapshots", folder.path().string()},
                       folder.path(), 30);
  const test::ProcessResult windowed = test::RunMorveth({"--dir", "/nonexistent"}, folder.path(), 30);
  unsetenv("LD_DEBUG");
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(headless.exitCode, 254);
  for (const auto* run : {&version, &headless}) {
    EXPECT_NE(run->err.find("calling init: "), std::string::npos) << "no list of what was loaded";
    EXPECT_EQ(run->err.find("libSDL2"), std::string::npos) << run->err.substr(0, 2000);
    EXPECT_EQ(run->err.find("morveth-window"), std::string::npos);
  }
  EXPECT_EQ(windowed.exitCode, 64);  // a mistake on the command line: nothing is loaded for it either
  EXPECT_EQ(windowed.err.find("libSDL2"), std::string::npos);
}

// The window module is the one beside the program's own file, whatever argv[0] says: with
// /proc, and without it (a tmpfs over /proc in a mount namespace of the test's own, as root),
// where the file the kernel ran is used. A module beside the name argv[0] gives is never
// loaded; the run gets as far as the missing display, in one line.
class ModuleWithAFalseArgv0 : public testing::TestWithParam<bool> {};

TEST_P(ModuleWithAFalseArgv0, IsTheProgramsOwn) {
  const bool withoutProc = GetParam();
  if (withoutProc && kSanitized) GTEST_SKIP() << "the sanitizer reads /proc as the program starts";
  if (std::system("command -v bash >/dev/null && command -v unshare >/dev/null") != 0) {
    GTEST_SKIP() << "no bash or unshare";
  }
  test::TempDir folder;
  fs::create_directory(folder / "evil");
  test::WriteFile(folder / "evil" / "morveth-window.so", "not a module");
  const std::string hide = withoutProc ? "mount -t tmpfs none /proc || exit 99; " : "";
  const test::ProcessResult result =
      test::RunProcess("/usr/bin/env",
                       {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "unshare", "--mount", "--propagation", "private",
                        "bash", "-c", hide + "exec -a \"$0\" \"$1\" --dir \"$2\"",
                        (folder / "evil" / "morveth").string(), MORVETH_BINARY, MORVETH_DATA_DIR},
                       folder.path(), 30);
  if (result.exitCode == 99 || result.err.find("unshare: ") != std::string::npos) {
    GTEST_SKIP() << "no mount namespace of our own: " << result.err;
  }
  EXPECT_EQ(result.exitCode, 69) << result.err;
  EXPECT_EQ(result.err.rfind("morveth: cannot open a window: no display", 0), 0u) << result.err;
  EXPECT_EQ(result.err.find("evil"), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Proc, ModuleWithAFalseArgv0, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "WithoutProc" : "WithProc");
                         });

// With no room for a thread (each thread's stack as large as the whole address space allowed),
// the window's run ends with one line and 71, not an abort.
TEST(WindowWithNoRoomForAThread, SaysSoInOneLineAndExits71) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer's shadow memory takes no address-space limit";
  if (!fs::exists("/usr/bin/prlimit")) GTEST_SKIP() << "no /usr/bin/prlimit";
  test::TempDir folder;
  const test::ProcessResult result =
      test::RunProcess("/usr/bin/prlimit",
                       {"--stack=" + std::to_string(1 << 30), "--as=" + std::to_string(512 << 20), MORVETH_BINARY,
                        "--dir", MORVETH_DATA_DIR},
                       folder.path(), 30);
  EXPECT_EQ(result.exitCode, 71) << result.err;
  EXPECT_EQ(result.err, "morveth: cannot start a thread: Resource temporarily unavailable\n");
}

// Without /proc the program's file is the one the kernel ran, and only when it is this very
// program: another program's file is not.
TEST(ThisProgram, IsTheFileTheKernelRanWhenProcIsMissing) {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) GTEST_SKIP() << "no /proc/self/exe to compare with";
  EXPECT_TRUE(platform::IsThisProgram(self));
  EXPECT_FALSE(platform::IsThisProgram(MORVETH_BINARY));
  EXPECT_FALSE(platform::IsThisProgram("/nonexistent"));
  const fs::path found = platform::ThisProgram("/nonexistent/exe", fs::current_path());
  EXPECT_TRUE(fs::equivalent(found, self, error)) << found;
  EXPECT_EQ(platform::ThisProgram("/proc/self/exe", {}), self);
}

INSTANTIATE_TEST_SUITE_P(Displays, WindowWithoutDisplay,
                         testing::Values("", ":4095"),  // none set; one where no server listens
                         [](const testing::TestParamInfo<const char*>& info) {
                           return *info.param ? std::string("Unreachable") : std::string("Unset");
                         });

}  // namespace
