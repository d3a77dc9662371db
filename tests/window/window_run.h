// The program in a real window on a virtual X server (Xvfb), for the tests that drive it:
// started as a process of its own, keys typed with xdotool, screenshots and the window's pixels
// read back, the window closed as a window manager closes it. The fixture skips its tests where
// Xvfb or xdotool is missing or no X server starts.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

namespace test {

std::optional<std::string> FindProgram(const std::string& name);

// A child process with its own environment additions, output to a file.
class Child {
 public:
  Child(const std::string& binary, const std::vector<std::string>& arguments, const std::filesystem::path& directory,
        const std::vector<std::pair<std::string, std::string>>& environment, const std::filesystem::path& output);
  ~Child();
  pid_t pid() const { return pid_; }

  // The exit code, or nullopt when it has not ended within `limit` (-1 when a signal ended it:
  // see signal()). Looks every millisecond, so the moment it is seen ended is that close.
  std::optional<int> Wait(std::chrono::milliseconds limit);
  int signal() const { return signal_; }
  std::chrono::steady_clock::time_point endSeen() const { return endSeen_; }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  int signal_ = 0;
  std::chrono::steady_clock::time_point endSeen_{};
};

// Xvfb on a display number of its own choosing, with a window manager (openbox) when asked.
class XServer {
 public:
  struct Options {
    int width = 1280, height = 1024;
    bool windowManager = false;
  };
  static std::unique_ptr<XServer> Start(std::string& why, const Options& options);
  ~XServer();
  const std::string& display() const { return display_; }
  // For the tests of a display that goes away or stops answering.
  void Stop();
  void Freeze();
  void Thaw();

 private:
  XServer() = default;
  pid_t pid_ = -1;
  pid_t windowManager_ = -1;
  std::unique_ptr<TempDir> configuration_;  // the window manager's
  std::string display_;
};

// A picture as 0xRRGGBB pixels, row by row.
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  bool operator==(const Image&) const = default;
};
// A PNG file's pixels; empty when it is not one.
Image DecodePng(const std::string& png);
// Where the test expects the screen in a window of `width` x `height`: the largest 4:3
// rectangle, centred, worked out here rather than taken from the program.
struct Place {
  int x, y, w, h;
};
Place Expected43(int width, int height);
// The same for --no-aspect: the largest 16:10 rectangle.
Place Expected1610(int width, int height);

class WindowRun : public testing::Test {
 protected:
  void SetUp() override;
  // The X server the fixture's tests need.
  virtual XServer::Options Server() const { return {}; }

  struct LaunchOptions {
    std::filesystem::path directory = MORVETH_DATA_DIR;  // --dir
    std::filesystem::path startFolder;                   // where it starts; `directory` when empty
    std::string present;                                 // MORVETH_PRESENT
    std::vector<std::string> arguments;                  // more options
    bool logKeys = false;                                // MORVETH_KEY_LOG: every key code taken, on stderr
    bool picturesFolder = true;                          // XDG_PICTURES_DIR names pictures_
  };
  // Starts the program in a window, in `directory` (the pictures' folder by default).
  void Launch(const std::filesystem::path& directory = MORVETH_DATA_DIR, const std::string& present = "");
  void Launch(const LaunchOptions& options);
  ProcessResult XDoTool(const std::vector<std::string>& arguments);
  void Keys(const std::vector<std::string>& keys);
  // The headless run's last snapshot for the same keys.
  std::string HeadlessPicture(const std::string& script, const std::filesystem::path& directory = MORVETH_DATA_DIR);
  // PrintScreen until the screenshot shows the expected picture (a snapshot file; the program
  // may still be drawing), or a generous time has passed. A screenshot of the screen's own
  // size must have its pixels; an enlarged one the enlargement of them. Returns whether it
  // became that picture.
  bool ScreenshotBecomes(const std::string& expected);
  int CountScreenshots();
  // Waits until the notice of the last screenshot has left the window.
  void WaitForTheNoticeToGo();
  // Whether the window shows `png` (a snapshot file) as it should: placed at 4:3 in the middle
  // (16:10 with `squarePixels`),
  // scaled as the scaler named (sharp: each window pixel as the program's own sharp scaling
  // makes it, within a few levels through a renderer; nearest: each window pixel the colour of
  // its picture pixel), black around.
  bool WindowShows(const std::string& png, const std::string& scaler = "sharp", bool squarePixels = false);
  // The window's pixels as 0xRRGGBB, row by row; empty when they cannot be read.
  std::vector<std::uint32_t> WindowPixels(int& width, int& height);
  // The pixels of one area of the window, row by row; empty when they cannot be read.
  std::vector<std::uint32_t> WindowArea(int x, int y, int width, int height);
  // The window manager's close: WM_DELETE_WINDOW to the window.
  void CloseWindow();
  int ExitCode();
  std::string Output();
  // Waits up to ten seconds for the output to hold `text` at or after `from`; where it is, or
  // npos. A screenshot's file is there a moment before the line that names it.
  std::size_t OutputFind(const std::string& text, std::size_t from = 0);
  // The output without the lines the program writes on purpose: where a screenshot went, and
  // the key codes of MORVETH_KEY_LOG.
  std::string Complaints();
  // The key codes the program has taken so far (with LaunchOptions::logKeys).
  std::vector<int> KeyCodesTaken();

  std::unique_ptr<XServer> server_;
  std::string xdotool_;
  TempDir pictures_, output_, home_;
  std::unique_ptr<Child> morveth_;
  std::string window_;
  std::string present_;
  std::chrono::steady_clock::time_point lastScreenshot_{};
};

// The program on a desktop as people have it: a 3840x2160 screen with a window manager.
class WindowOnADesktop : public WindowRun {
 protected:
  XServer::Options Server() const override { return {3840, 2160, true}; }
};

}  // namespace test
