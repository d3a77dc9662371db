#include "platform/backends/window/screenshot.h"

#ifdef _WIN32
#include <shlobj.h>
#include <windows.h>
#endif

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/machine/key_history.h"
#include "platform/render/png_file.h"
#include "platform/render/screen_picture.h"
#include "platform/render/screen_texts.h"

namespace platform::window {

namespace fs = std::filesystem;

namespace {

bool IsFolder(const fs::path& path) {
  std::error_code failure;
  return !path.empty() && fs::is_directory(path, failure);
}

[[maybe_unused]] bool SameFolder(const fs::path& a, const fs::path& b) {
  std::error_code failure;
  return fs::equivalent(a, b, failure);
}

[[maybe_unused]] std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

fs::path PicturesFolderFromUserDirs(const std::string& text, const fs::path& home) {
  // Lines of the form XDG_PICTURES_DIR="$HOME/Pictures" or "/an/absolute/path"; the last wins.
  fs::path found;
  std::istringstream lines(text);
  std::string line;
  const std::string name = "XDG_PICTURES_DIR=";
  while (std::getline(lines, line)) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, name.size(), name) != 0) continue;
    std::string value = line.substr(start + name.size());
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r')) value.pop_back();
    std::string unquoted;
    const bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
    const std::string inner = quoted ? value.substr(1, value.size() - 2) : value;
    for (std::size_t i = 0; i < inner.size(); ++i) {
      if (inner[i] == '\\' && i + 1 < inner.size()) ++i;
      unquoted += inner[i];
    }
    if (unquoted.rfind("$HOME", 0) == 0) {
      if (home.empty()) continue;
      unquoted = home.string() + unquoted.substr(5);
    }
    if (fs::path(unquoted).is_absolute()) found = unquoted;
  }
  return found;
}

#ifdef _WIN32
// Windows: the user's Pictures known folder.
fs::path ScreenshotFolder(const fs::path& startFolder) {
  PWSTR known = nullptr;
  fs::path pictures;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_DEFAULT, nullptr, &known))) pictures = known;
  CoTaskMemFree(known);
  if (IsFolder(pictures)) return pictures;
  return startFolder.empty() ? fs::path(".") : startFolder;
}
#else
fs::path ScreenshotFolder(const fs::path& startFolder) {
  const fs::path home = Environment("HOME");
  const std::string config = Environment("XDG_CONFIG_HOME");
  const fs::path userDirs = (config.empty() ? home / ".config" : fs::path(config)) / "user-dirs.dirs";
  fs::path pictures;
  if (!home.empty() || !config.empty()) {
    std::ifstream in(userDirs);
    std::stringstream text;
    text << in.rdbuf();
    pictures = PicturesFolderFromUserDirs(text.str(), home);
  }
  if (pictures.empty()) pictures = Environment("XDG_PICTURES_DIR");
  // The desktop's way of saying there is no pictures folder is to name the home folder.
  if (IsFolder(pictures) && !(IsFolder(home) && SameFolder(pictures, home))) return pictures;
  if (!home.empty() && IsFolder(home / "Pictures")) return home / "Pictures";
  return startFolder.empty() ? fs::path(".") : startFolder;
}
#endif

fs::path ScreenshotPath(const fs::path& folder, std::time_t when, const std::string& extension) {
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &when);
#else
  localtime_r(&when, &local);
#endif
  std::error_code failure;
  for (int n = 1;; ++n) {
    const fs::path path = folder / ScreenshotName(local, n, extension);
    if (!fs::exists(fs::symlink_status(path, failure))) return path;
  }
}

fs::path SaveScreenshot(const ScreenshotOptions& options) {
  // Like the snapshot files: blinking characters shown, the cursor left out.
  const ScreenImage screen = RenderScreen(true, false);
  const PngTexts texts = ScreenPngTexts();
  const fs::path path = ScreenshotPath(ScreenshotFolder(options.startFolder), std::time(nullptr));
  WritePng(path, options.raw ? screen : EnlargedScreen(screen, options.keepAspect), AtALink::ReplaceTheLink,
           PngEffort::Smallest, texts);
  // A recorded session takes it as a snapshot of the same name.
  NoteScreenshot(path.stem().string());
  return path;
}

}  // namespace platform::window
