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

// Xvfb on a display number of its own choosing.
class XServer {
 public:
  static std::unique_ptr<XServer> Start(std::string& why);
  ~XServer();
  const std::string& display() const { return display_; }
  // For the tests of a display that goes away or stops answering.
  void Stop();
  void Freeze();
  void Thaw();

 private:
  XServer() = default;
  pid_t pid_ = -1;
  std::string display_;
};

class WindowRun : public testing::Test {
 protected:
  void SetUp() override;

  // Starts the program in a window, in `directory` (the pictures' folder by default).
  void Launch(const std::filesystem::path& directory = MORVETH_DATA_DIR, const std::string& present = "");
  ProcessResult XDoTool(const std::vector<std::string>& arguments);
  void Keys(const std::vector<std::string>& keys);
  // The headless run's last snapshot for the same keys.
  std::string HeadlessPicture(const std::string& script, const std::filesystem::path& directory = MORVETH_DATA_DIR);
  // PrintScreen until the screenshot is the expected picture (the program may still be
  // drawing), or a generous time has passed. Returns whether it became that picture.
  bool ScreenshotBecomes(const std::string& expected);
  int CountScreenshots();
  // Whether the window shows `png` (a snapshot file) as it should: placed at 4:3 in the middle,
  // each window pixel the colour of its picture pixel, black around.
  bool WindowShows(const std::string& png);
  // The window's pixels as 0xRRGGBB, row by row; empty when they cannot be read.
  std::vector<std::uint32_t> WindowPixels(int& width, int& height);
  // The window manager's close: WM_DELETE_WINDOW to the window.
  void CloseWindow();
  int ExitCode();
  std::string Output();

  std::unique_ptr<XServer> server_;
  std::string xdotool_;
  TempDir pictures_, output_;
  std::unique_ptr<Child> morveth_;
  std::string window_;
};

}  // namespace test
