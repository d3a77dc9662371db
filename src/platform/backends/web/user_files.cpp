/*
 * Puts a file from the user into the program's folder by writing a temporary file there and
 * renaming it over the final name. The name is checked before it becomes part of any path, and
 * files whose names differ only in letter case are deleted last, once the new file is in place.
 * Failures come back as a one-line text built from the quoted name, and an empty string means
 * success.
 */
#include "platform/backends/web/user_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/host/one_line.h"

namespace platform::web {

namespace {

constexpr std::size_t kLongestName = 255;

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// Returns the reason a name is refused, or an empty string when it may be joined to the folder. A
// "/" would lead to another folder, and a NUL would cut the path short at c_str().
std::string PlainNameProblem(std::string_view name) {
  if (name.empty()) return "the file has no name";
  if (name == "." || name == "..") return "it is not a file name";
  if (name.size() > kLongestName) return "the name is longer than 255 bytes";
  if (name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos) {
    return "a file name cannot contain \"/\"";
  }
  return {};
}

// A write may take only part of the bytes, so the span shrinks by what was taken until nothing is
// left. An interrupted call is repeated; empty input succeeds without writing.
bool WriteAll(int descriptor, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(descriptor, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

// The entries of `folder` that are `name` in another letter case.
std::vector<std::string> OtherCases(const std::string& folder, std::string_view name) {
  std::vector<std::string> found;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      // The exact name is left out, since by now it is the new file itself.
      if (entry->d_name != name && SameIgnoringCase(entry->d_name, name)) found.emplace_back(entry->d_name);
    }
    ::closedir(dir);
  }
  return found;
}

}  // namespace

std::string AddUserFile(const std::string& folder, std::string_view name, std::span<const std::uint8_t> bytes) {
  std::string quoted = "\"";
  quoted.append(ShowControlCharacters(name)).append("\"");  // one line, whatever the name holds
  if (const std::string problem = PlainNameProblem(name); !problem.empty()) {
    return "cannot add " + quoted + ": " + problem;
  }
  const std::string path = folder + "/" + std::string(name);
  // The prefix is 8 bytes long, so a 255-byte name is cut to 247 and the temporary name still fits
  // in 255. Being in the same folder lets rename() replace the target in one step.
  const std::string partial = folder + "/.adding-" + std::string(name.substr(0, kLongestName - 8));
  auto fail = [&](int error) {
    ::unlink(partial.c_str());
    return "cannot add " + quoted + ": " + std::strerror(error);
  };
  const int descriptor = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (descriptor < 0) return fail(errno);
  const bool written = WriteAll(descriptor, bytes);
  // Saved now because close() may overwrite errno.
  const int writeError = errno;
  if (::close(descriptor) != 0 || !written) return fail(written ? errno : writeError);
  if (::rename(partial.c_str(), path.c_str()) != 0) return fail(errno);
  for (const std::string& other : OtherCases(folder, name)) {
    // A file that has vanished meanwhile counts as removed.
    if (::unlink((folder + "/" + other).c_str()) != 0 && errno != ENOENT) {
      return "cannot replace \"" + other + "\" with " + quoted + ": " + std::strerror(errno);
    }
  }
  return {};
}

}  // namespace platform::web
