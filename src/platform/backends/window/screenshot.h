// PrintScreen: the screen as a PNG file where people keep their pictures, named after the local
// time it was taken. By default the screen as the window shows it (screenshot_image.h); or the
// screen's own pixels (text 720x400, graphics 320x200, with the pixel
// aspect in the pHYs chunk), as the snapshot files have them.
#pragma once

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/render/screen_render.h"
#include "platform/render/screenshot_image.h"

namespace platform::window {

// The folder screenshots go to: the desktop's pictures folder (XDG_PICTURES_DIR as
// user-dirs.dirs in $XDG_CONFIG_HOME, else ~/.config, sets it, else as the environment does,
// unless it is the home folder itself; user-dirs.dirs only when it is a regular file of at most
// 64 KiB, XDG_PICTURES_DIR only when absolute), else ~/Pictures, else `startFolder`, the folder the
// program was started in; each only when it is a folder.
std::filesystem::path ScreenshotFolder(const std::filesystem::path& startFolder);

// XDG_PICTURES_DIR from the text of a user-dirs.dirs file, "$HOME" replaced by `home`; empty
// when the file does not set it.
std::filesystem::path PicturesFolderFromUserDirs(const std::string& text, const std::filesystem::path& home);

// The names of pictures taken at `when`, local time: morveth-YYYYMMDD-HHMMSS.EXT for n = 1, then
// -2, -3 … for more in the same second (`extension` with its dot).
std::function<std::string(int n)> TimeStampedNames(std::time_t when, const std::string& extension);

// A name in `folder` for a screenshot taken at `when` that no file has yet (at the moment it
// is asked: SaveUnderTimeStampedName claims one).
std::filesystem::path ScreenshotPath(const std::filesystem::path& folder, std::time_t when,
                                     const std::string& extension = ".png");

// Writes `bytes` under the first of the TimeStampedNames that no file has, never replacing one
// even when other windows save at the same moment (host/file_output.h: WriteUnderNewName).
// Returns the path written; throws FileOutputError.
std::filesystem::path SaveUnderTimeStampedName(const std::filesystem::path& folder, std::time_t when,
                                               const std::string& extension, std::string_view bytes);

using platform::EnlargedScreen;

struct ScreenshotOptions {
  bool raw = false;
  bool keepAspect = true;
  std::filesystem::path startFolder;
};

// Saves the current screen; returns the path written. Throws std::runtime_error on failure.
std::filesystem::path SaveScreenshot(const ScreenshotOptions& options);

}  // namespace platform::window
