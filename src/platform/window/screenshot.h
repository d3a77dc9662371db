// PrintScreen: the screen as a PNG file, unscaled like the snapshot files (text 720x400,
// graphics 320x200, with the pixel aspect in its pHYs chunk), in $XDG_PICTURES_DIR when that
// names a folder, else in the current folder, named after the local time it was taken.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>

namespace platform::window {

// The folder screenshots go to.
std::filesystem::path ScreenshotFolder();
// A name in `folder` for a screenshot taken at `when` that no file has yet:
// morveth-YYYYMMDD-HHMMSS.png, then -2, -3 … for more in the same second.
std::filesystem::path ScreenshotPath(const std::filesystem::path& folder, std::time_t when);

// Saves the current screen; returns the path written. Throws std::runtime_error on failure.
std::filesystem::path SaveScreenshot();

}  // namespace platform::window
