/*
 * Chooses the folder that the program's files are read from and makes it the current one. The
 * two-argument ChooseDataFolder looks up the current folder and the running executable and leaves
 * the choice to the four-argument one. The result can be put into words by DescribeDataFolder or
 * acted on by EnterDataFolder. Choosing has to come before entering, since both the search for a
 * catalogue text and a relative argv[0] depend on the current folder.
 */
#include "platform/host/data_folder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#ifndef MORVETH_INSTALLED_DATA
#define MORVETH_INSTALLED_DATA "../share/morveth"
#endif

namespace fs = std::filesystem;

namespace platform {
namespace {

// Only name is folded, so upper must hold capitals already; only ASCII letters fold, whatever the
// locale.
bool SameNameIgnoringCase(const std::string& name, const char* upper) {
  if (name.size() != std::strlen(upper)) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const char folded = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (folded != upper[i]) return false;
  }
  return true;
}

// A build folder is where CMake keeps its cache.
bool IsBuildTree(const fs::path& folder) {
  std::error_code error;
  return fs::is_regular_file(folder / "CMakeCache.txt", error);
}

#ifdef _WIN32
bool IsRunnable(const fs::path& candidate) {
  std::error_code error;
  return fs::exists(candidate, error);
}
#else
bool IsRunnable(const fs::path& candidate) { return ::access(candidate.c_str(), X_OK) == 0; }
#endif

}  // namespace

bool HoldsCatalogueText(const fs::path& folder) {
  std::error_code error;
  // An unreadable folder, or an error on the way, ends the loop and counts as holding no text.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (SameNameIgnoringCase(name, "MAN.TXT") || SameNameIgnoringCase(name, "JUL.TXT")) return true;
  }
  return false;
}

fs::path ExecutableFromArguments(const std::string& argv0, const std::string& pathVariable,
                                 const fs::path& currentFolder) {
  if (argv0.empty()) return {};
  // As in a shell, a name with a slash is not looked up in PATH; whether the file exists is not
  // checked.
  if (argv0.find('/') != std::string::npos) {
    const fs::path given(argv0);
    return given.is_absolute() ? given : currentFolder / given;
  }
  // The <= gives an empty last entry its turn: with "/bin:" (size 5) the second pass starts at 5
  // and tries the current folder. An empty variable gets one such pass.
  for (std::size_t start = 0; start <= pathVariable.size();) {
    std::size_t colon = pathVariable.find(':', start);
    if (colon == std::string::npos) colon = pathVariable.size();
    const std::string entry = pathVariable.substr(start, colon - start);
    const fs::path folder = entry.empty() ? currentFolder : fs::path(entry);  // an empty entry is "."
    const fs::path candidate = (folder.is_absolute() ? folder : currentFolder / folder) / argv0;
    if (IsRunnable(candidate)) {
      std::error_code error;
      // access also succeeds for a folder that may be searched, so folders are ruled out here.
      if (!fs::is_directory(candidate, error)) return candidate;
    }
    start = colon + 1;
  }
  return {};
}

fs::path RunningExecutable(const char* argv0) {
  std::error_code error;
#ifdef _WIN32
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) break;
    // A length equal to the buffer's size means the name was cut, so the buffer doubles and the
    // call is repeated.
    if (length < name.size()) return fs::path(name.substr(0, length));
    name.resize(name.size() * 2);
  }
#else
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (!error && self.is_absolute()) return self;
#endif
  const char* path = std::getenv("PATH");
  const fs::path current = fs::current_path(error);
  if (error) return {};
  fs::path found = ExecutableFromArguments(argv0 ? argv0 : "", path ? path : "", current);
  if (found.empty()) return {};
  // Links are resolved so that the data folder is looked for from the real file's folder, not from
  // that of a link to it.
  const fs::path real = fs::weakly_canonical(found, error);
  return error ? found : real;
}

DataFolder ChooseDataFolder(const std::string& option, const fs::path& currentFolder, const fs::path& executable,
                            const fs::path& installedRelative) {
  if (!option.empty()) return {DataFolder::Source::Option, option};
  // With no executable known there is nothing to derive a folder from, so the current one stays.
  if ((!currentFolder.empty() && HoldsCatalogueText(currentFolder)) || executable.empty()) {
    return {DataFolder::Source::CurrentFolder, {}};
  }
  const fs::path home = executable.parent_path();
  if (IsBuildTree(home)) return {DataFolder::Source::BuildTree, home / "data"};
  // Worked out on the names alone: "/opt/bin" and "../share/morveth" give "/opt/share/morveth",
  // whether or not it exists.
  return {DataFolder::Source::Installed, (home / installedRelative).lexically_normal()};
}

DataFolder ChooseDataFolder(const std::string& option, const char* argv0) {
  // Tested here too, so that --dir spares the search for the executable.
  if (!option.empty()) return {DataFolder::Source::Option, option};
  // A current folder that was deleted (or cannot be named) holds no catalogue text.
  std::error_code error;
  const fs::path current = fs::current_path(error);
  return ChooseDataFolder(option, error ? fs::path() : current, RunningExecutable(argv0), MORVETH_INSTALLED_DATA);
}

std::string DescribeDataFolder(const DataFolder& folder) {
  std::error_code error;
  // An empty path stands for the current folder and is never called missing.
  const bool missing = !folder.path.empty() && !fs::is_directory(folder.path, error);
  const std::string where = folder.path.string() + (missing ? " (missing)" : "");
  switch (folder.source) {
    case DataFolder::Source::Option: return "The pictures are read from " + where + " (--dir).";
    case DataFolder::Source::CurrentFolder: return "The pictures are read from the current folder.";
    case DataFolder::Source::Installed:
      return "The pictures are read from " + where +
             ", the installed program's, unless the current folder "
             "holds MAN.TXT or JUL.TXT.";
    case DataFolder::Source::BuildTree:
      return "The pictures are read from " + where +
             ", the build's, unless the current folder holds MAN.TXT "
             "or JUL.TXT.";
  }
  return {};
}

std::string EnterDataFolder(const DataFolder& folder) {
  if (folder.path.empty()) return {};
#ifdef _WIN32
  std::error_code error;
  fs::current_path(folder.path, error);
  if (!error || folder.source != DataFolder::Source::Option) return {};
  return "cannot change to " + folder.path.string() + ": " + error.message();
#else
  if (::chdir(folder.path.c_str()) == 0 || folder.source != DataFolder::Source::Option) return {};
  return "cannot change to " + folder.path.string() + ": " + std::strerror(errno);
#endif
}

}  // namespace platform
