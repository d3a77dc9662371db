// The palette as a GIF in a real window on a desktop (Xvfb with openbox): Ctrl + left Alt + G
// starts a recording while a picture is shown, Scroll Lock stops it, and the GIF is in the
// pictures folder, named as a screenshot is, announced as one is; its frames are the picture's
// indices with the palette one step further each time. Refused on the text screen. Skipped where
// Xvfb, xdotool or openbox is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "gif_reader.h"
#include "test_support.h"
#include "window_run.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class WindowGif : public test::WindowOnADesktop {
 protected:
  // The one GIF in `folder` once there is one, or "" after a while.
  static fs::path AwaitGif(const fs::path& folder) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
      for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".gif") return entry.path();
      }
      std::this_thread::sleep_for(20ms);
    }
    return {};
  }
};

// The ramp's colours turned down by `steps`: entry p takes the colour of entry p + steps.
std::vector<std::uint8_t> Turned(const std::vector<std::uint8_t>& colours, int steps) {
  std::vector<std::uint8_t> turned(colours.size());
  for (std::size_t p = 0; p < 256; ++p) {
    for (int c = 0; c < 3; ++c) turned[3 * p + c] = colours[3 * ((p + steps) % 256) + c];
  }
  return turned;
}

TEST_F(WindowGif, AChordStartsItScrollLockStopsItAndEveryFrameIsOneStepOn) {
  test::TempDir snapshot;
  const auto headless = test::RunMorveth({"--headless", "--dir", MORVETH_DATA_DIR, "--keys", "<Enter>ma<snap p>x",
                                          "--snapshots", snapshot.path().string()},
                                         snapshot.path());
  ASSERT_EQ(headless.exitCode, 254) << headless.err;
  const std::string vga = test::ReadFile(snapshot / "p.vga");

  Launch();
  Keys({"Return", "m", "a"});
  ASSERT_TRUE(ScreenshotBecomes(HeadlessPicture("<Enter>ma")));
  Keys({"ctrl+alt+g", "s"});
  std::this_thread::sleep_for(1500ms);
  // The title says so while it records.
  const auto title = XDoTool({"getwindowname", window_});
  EXPECT_NE(title.out.find("MORVETH: recording the palette"), std::string::npos) << title.out;
  Keys({"Scroll_Lock"});
  const fs::path path = AwaitGif(pictures_.path());
  ASSERT_FALSE(path.empty()) << "no GIF in the pictures folder";
  EXPECT_EQ(path.filename().string().rfind("morveth-", 0), 0u) << path;
  ASSERT_NE(OutputFind(" steps of the palette as " + path.string() + "\n"), std::string::npos) << Output();
  test::Gif gif;
  std::string why;
  ASSERT_TRUE(test::ReadGif(test::ReadFile(path), gif, why)) << why;
  EXPECT_TRUE(gif.loopsForEver);
  EXPECT_EQ(gif.width, 320);
  EXPECT_EQ(gif.aspectByte, 38);
  // The first frame is the picture before the cycle's first step; every one after it one step on.
  ASSERT_GE(gif.frames.size(), 2u);
  EXPECT_LT(gif.frames.size(), 256u);
  for (std::size_t k = 0; k < gif.frames.size(); ++k) {
    SCOPED_TRACE("frame " + std::to_string(k));
    EXPECT_TRUE(gif.frames[k].indices == std::vector<std::uint8_t>(vga.begin(), vga.end()));
    EXPECT_GE(gif.frames[k].delay, 1);
    EXPECT_EQ(gif.frames[k].colours, Turned(gif.frames[0].colours, static_cast<int>(k)));
  }
  EXPECT_NE(OutputFind("morveth: saved " + std::to_string(gif.frames.size()) + " steps"), std::string::npos);

  // On the text screen there is nothing to record.
  Keys({"x", "ctrl+alt+g"});
  std::this_thread::sleep_for(300ms);
  Keys({"x", "x"});
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_EQ(Complaints(), "");
  int gifs = 0;
  for (const auto& entry : fs::directory_iterator(pictures_.path())) gifs += entry.path().extension() == ".gif";
  EXPECT_EQ(gifs, 1);
}

}  // namespace
