#include "platform/backends/window/screenshot.h"

#ifdef _WIN32
#include <shlobj.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "platform/host/file_output.h"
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

#ifndef _WIN32
// The whole of a regular file of at most kLongestUserDirs bytes, opened without waiting and
// never read past that; anything else (a FIFO, a device, a larger file) is as no file.
std::string ReadUserDirs(const fs::path& path) {
  constexpr std::size_t kLongestUserDirs = 64 << 10;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat info;
  std::string text;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<std::uintmax_t>(info.st_size) <= kLongestUserDirs) {
    text.resize(kLongestUserDirs + 1);
    std::size_t got = 0;
    for (;;) {
      const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
      if (got == text.size()) break;
    }
    text.resize(got > kLongestUserDirs ? 0 : got);  // grown while it was read: as no file
  }
  ::close(fd);
  return text;
}
#endif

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
  if (!home.empty() || !config.empty()) pictures = PicturesFolderFromUserDirs(ReadUserDirs(userDirs), home);
  // As the XDG rules have it, a relative folder is no folder.
  if (pictures.empty() && fs::path(Environment("XDG_PICTURES_DIR")).is_absolute()) {
    pictures = Environment("XDG_PICTURES_DIR");
  }
  // The desktop's way of saying there is no pictures folder is to name the home folder.
  if (IsFolder(pictures) && !(IsFolder(home) && SameFolder(pictures, home))) return pictures;
  if (!home.empty() && IsFolder(home / "Pictures")) return home / "Pictures";
  return startFolder.empty() ? fs::path(".") : startFolder;
}
#endif

std::function<std::string(int n)> TimeStampedNames(std::time_t when, const std::string& extension) {
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &when);
#else
  localtime_r(&when, &local);
#endif
  return [local, extension](int n) { return ScreenshotName(local, n, extension); };
}

fs::path ScreenshotPath(const fs::path& folder, std::time_t when, const std::string& extension) {
  const auto nameFor = TimeStampedNames(when, extension);
  std::error_code failure;
  for (int n = 1;; ++n) {
    const fs::path path = folder / nameFor(n);
    if (!fs::exists(fs::symlink_status(path, failure))) return path;
  }
}

fs::path SaveUnderTimeStampedName(const fs::path& folder, std::time_t when, const std::string& extension,
                                  std::string_view bytes) {
  return WriteUnderNewName(folder, TimeStampedNames(when, extension), bytes);
}

fs::path SaveScreenshot(const ScreenshotOptions& options) {
  // Like the snapshot files: blinking characters shown, the cursor left out.
  const ScreenImage screen = RenderScreen(true, false);
  const PngTexts texts = ScreenPngTexts();
  const std::string png =
      EncodePng(options.raw ? screen : EnlargedScreen(screen, options.keepAspect), PngEffort::Smallest, texts);
  const fs::path path =
      SaveUnderTimeStampedName(ScreenshotFolder(options.startFolder), std::time(nullptr), ".png", png);
  // A recorded session takes it as a snapshot of the same name.
  NoteScreenshot(path.stem().string());
  return path;
}

}  // namespace platform::window
