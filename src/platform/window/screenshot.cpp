/*
 * Saves the screen as a PNG file: SaveScreenshot renders it, has ScreenshotPath find an unused
 * name in the folder from ScreenshotFolder, and writes it there.
 */
#include "platform/window/screenshot.h"

#include <cstdlib>
#include <stdexcept>

#include "platform/png_file.h"

namespace platform::window {

std::filesystem::path ScreenshotFolder() {
  std::error_code failure;
  const char* pictures = std::getenv("XDG_PICTURES_DIR");
  // The error code keeps an unreadable path from throwing; it counts as no folder, and the current
  // one is used.
  if (pictures && *pictures && std::filesystem::is_directory(pictures, failure)) return pictures;
  return ".";
}

std::filesystem::path ScreenshotPath(const std::filesystem::path& folder, std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string stem = std::string("morveth-") + stamp;
  std::error_code failure;
  for (int n = 1;; ++n) {
    const std::string name = n == 1 ? stem + ".png" : stem + "-" + std::to_string(n) + ".png";
    const std::filesystem::path path = folder / name;
    // A failed check also gives false, which ends the search; the write then meets the problem.
    if (!std::filesystem::exists(path, failure)) return path;
  }
}

std::filesystem::path SaveScreenshot() {
  // Like the snapshot files: blinking characters shown, the cursor left out.
  const ScreenImage image = RenderScreen(true, false);
  const std::filesystem::path path = ScreenshotPath(ScreenshotFolder(), std::time(nullptr));
  WritePng(path, image, AtALink::ReplaceTheLink);
  return path;
}

}  // namespace platform::window
