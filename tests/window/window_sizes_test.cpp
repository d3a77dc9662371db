// The window at the sizes of today's screens, on a desktop (Xvfb 3840x2160 with openbox): the
// text screen and a picture fill the same 4:3 rectangle, the largest that fits, each window
// pixel as the sharp scaling makes it (every screen pixel the same size, the scaler's own tests
// show), at 960x720, 1920x1080, 2560x1440, 3000x2000 and in full screen; --no-aspect and
// --scaler nearest keep to their rules too. Skipped where Xvfb, xdotool or openbox is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/backends/window/notice.h"
#include "test_support.h"
#include "window_run.h"

namespace {

using namespace std::chrono_literals;

class WindowSizes : public test::WindowOnADesktop {
 protected:
  void SetUp() override {
    WindowOnADesktop::SetUp();
    if (IsSkipped()) return;
    menu_ = HeadlessPicture("<Enter>");
    picture_ = HeadlessPicture("<Enter>ma");
  }

  // Makes the window `width` x `height` at the top left of the screen; false when the window
  // manager does not.
  bool Resize(int width, int height) {
    XDoTool({"windowsize", "--sync", window_, std::to_string(width), std::to_string(height)});
    XDoTool({"windowmove", "--sync", window_, "0", "0"});
    return SizeBecomes(width, height);
  }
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

  // The main menu and the first Mandelbrot picture, each in the window's 4:3 rectangle.
  void ExpectTheMenuAndAPictureInTheSamePlace(int width, int height, const std::string& scaler = "sharp",
                                              bool squarePixels = false) {
    const test::Place place = squarePixels ? test::Expected1610(width, height) : test::Expected43(width, height);
    EXPECT_GE(std::max(double(place.w) / width, double(place.h) / height), 0.95)
        << "the screen fills less than 95 % of the window's limiting side";
    EXPECT_TRUE(WindowShows(menu_, scaler, squarePixels)) << width << "x" << height << ": the main menu";
    Keys({"m", "a"});
    EXPECT_TRUE(WindowShows(picture_, scaler, squarePixels)) << width << "x" << height << ": the picture";
    Keys({"x", "x"});  // the palette menu, then the catalogue
  }

  std::string menu_, picture_;
};

TEST_F(WindowSizes, TheTextScreenAndAPictureFillTheSame43RectangleAtEverySize) {
  Launch();
  Keys({"Return"});
  ASSERT_TRUE(ScreenshotBecomes(menu_));
  WaitForTheNoticeToGo();
  for (const auto& [width, height] : {std::pair{960, 720}, {1920, 1080}, {2560, 1440}, {3000, 2000}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    ASSERT_TRUE(Resize(width, height));
    ExpectTheMenuAndAPictureInTheSamePlace(width, height);
  }

  // Full screen on the 3840x2160 screen, and the screenshot's notice over the picture there.
  Keys({"alt+Return"});
  ASSERT_TRUE(SizeBecomes(3840, 2160));
  ExpectTheMenuAndAPictureInTheSamePlace(3840, 2160);
  Keys({"m", "a"});
  ASSERT_TRUE(WindowShows(picture_));
  const int before = CountScreenshots();
  const std::size_t known = Output().size();
  Keys({"Print"});
  const std::string line = "morveth: saved the screen as ";
  const std::size_t at = OutputFind(line, known);
  ASSERT_NE(at, std::string::npos) << Output();
  const std::size_t end = OutputFind(".png\n", at);
  ASSERT_NE(end, std::string::npos) << Output();
  ASSERT_EQ(CountScreenshots(), before + 1);
  const std::string path = Output().substr(at + line.size(), end + 4 - at - line.size());
  const test::Place place = test::Expected43(3840, 2160);
  const platform::Rect screen{place.x, place.y, place.w, place.h};
  const auto notice = platform::window::DrawNotice("saved " + path, platform::window::NoticeScale(screen));
  const auto where = platform::window::NoticeRect(screen, notice);
  // The notice stays two seconds; only its area is read, so that even a slow run looks often.
  bool shown = false;
  const auto looked = std::chrono::steady_clock::now() + 10s;
  while (!shown && std::chrono::steady_clock::now() < looked) {
    const auto pixels = WindowArea(where.x, where.y, where.w, where.h);
    shown = pixels.size() == static_cast<std::size_t>(where.w) * where.h;
    for (int y = 0; shown && y < where.h; ++y) {
      for (int x = 0; shown && x < where.w; ++x) {
        shown = pixels[static_cast<std::size_t>(y) * where.w + x] ==
                (notice.pixels[static_cast<std::size_t>(y) * notice.width + x] & 0xFFFFFF);
      }
    }
    if (!shown) std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(shown) << "no notice over the picture in full screen";
  EXPECT_TRUE(WindowShows(picture_)) << "the notice did not go";
  CloseWindow();
  EXPECT_EQ(ExitCode(), 255);
  EXPECT_EQ(Complaints(), "");
}

TEST_F(WindowSizes, WithSquarePixelsTheTextScreenAndAPictureShareTheirRectangleToo) {
  LaunchOptions options;
  options.arguments = {"--no-aspect"};
  Launch(options);
  Keys({"Return"});
  ASSERT_TRUE(ScreenshotBecomes(menu_));
  WaitForTheNoticeToGo();
  ASSERT_TRUE(Resize(1920, 1080));
  ExpectTheMenuAndAPictureInTheSamePlace(1920, 1080, "sharp", true);
  CloseWindow();
  EXPECT_EQ(ExitCode(), 255);
}

TEST_F(WindowSizes, NearestNeighbourScalingStaysAvailable) {
  LaunchOptions options;
  options.arguments = {"--scaler", "nearest"};
  Launch(options);
  Keys({"Return"});
  ASSERT_TRUE(ScreenshotBecomes(menu_));
  WaitForTheNoticeToGo();
  ASSERT_TRUE(Resize(1920, 1080));
  ExpectTheMenuAndAPictureInTheSamePlace(1920, 1080, "nearest");
  CloseWindow();
  EXPECT_EQ(ExitCode(), 255);
}

}  // namespace
