#include "platform/host/file_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>

#include "platform/host/one_line.h"
#include "platform/host/process_signals.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

std::recursive_mutex& WriteGate() {
  static std::recursive_mutex gate;
  return gate;
}

[[noreturn]] void Fail(const fs::path& path, const std::string& reason) {
  throw FileOutputError("cannot write " + ShowControlCharacters(path.string()) + ": " + reason);
}

[[noreturn]] void FailWithErrno(const fs::path& path, int error) { Fail(path, std::strerror(error)); }

// How an output's name is to be written.
struct Target {
  enum class Kind { NewFile, ReplaceFile, IntoIt } kind;
  fs::path path;    // the name written (a link's target when links are followed)
  mode_t mode = 0;  // ReplaceFile: the permissions the file keeps
};

Target Plan(const fs::path& given, AtALink links) {
  constexpr int kLinksFollowed = 40;  // as the kernel's own limit
  fs::path path = given;
  for (int followed = 0;; ++followed) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) {
      if (errno == ENOENT) return {Target::Kind::NewFile, path};
      FailWithErrno(given, errno);
    }
    if (S_ISLNK(info.st_mode)) {
      if (links == AtALink::ReplaceTheLink) return {Target::Kind::NewFile, path};
      if (followed == kLinksFollowed) FailWithErrno(given, ELOOP);
      std::error_code error;
      const fs::path target = fs::read_symlink(path, error);
      if (error) Fail(given, error.message());
      path = target.is_absolute() ? target : path.parent_path() / target;
      continue;
    }
    if (S_ISREG(info.st_mode)) return {Target::Kind::ReplaceFile, path, static_cast<mode_t>(info.st_mode & 07777)};
    if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode)) return {Target::Kind::IntoIt, path};
    if (S_ISDIR(info.st_mode)) FailWithErrno(given, EISDIR);
    Fail(given, "not a regular file, FIFO or character device");
  }
}

// Returns 0, or the errno of the failed write.
int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

void WriteIntoIt(const fs::path& given, const Target& target, std::string_view bytes) {
  const int fd = ::open(target.path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) FailWithErrno(given, errno);
  int error = WriteAll(fd, bytes);
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error != 0) FailWithErrno(given, error);
}

// A name in the target's folder that no file has: ".NAME.XXXXXXXX.part".
int CreateTemporary(const fs::path& given, const Target& target, fs::path& temporary) {
  thread_local std::mt19937_64 random(
      std::random_device{}() ^ static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      static_cast<std::uint64_t>(::getpid()));
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  constexpr std::size_t kLongestStem = 200;  // room for the rest within a name's 255 bytes
  const std::string leaf = target.path.filename().string().substr(0, kLongestStem);
  const fs::path folder = target.path.parent_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "." + leaf + ".";
    for (int i = 0; i < 8; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    name += ".part";
    temporary = folder.empty() ? fs::path(name) : folder / name;
    const mode_t mode = target.kind == Target::Kind::ReplaceFile ? target.mode : 0666;
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
      // The umask applies to a new file only; one that is replaced keeps its permissions.
      if (target.kind == Target::Kind::ReplaceFile) ::fchmod(fd, target.mode);
      return fd;
    }
    if (errno != EEXIST) FailWithErrno(given, errno);
  }
  FailWithErrno(given, EEXIST);
}

}  // namespace

void FileSet::Add(const fs::path& path, std::string bytes) { files_.push_back({path, std::move(bytes)}); }

void FileSet::RemoveStale(const fs::path& path) { stale_.push_back(path); }

void FileSet::Commit() {
  std::vector<Target> targets;
  for (const File& file : files_) targets.push_back(Plan(file.path, links_));
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (targets[i].kind == Target::Kind::IntoIt) WriteIntoIt(files_[i].path, targets[i], files_[i].bytes);
  }

  const HoldTerminatingSignals holdSignals;
  const HoldFileWrites holdOthers;
  std::vector<std::pair<fs::path, std::size_t>> written;  // temporary name, file
  auto removeTemporaries = [&] {
    for (const auto& [temporary, file] : written) ::unlink(temporary.c_str());
  };
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (targets[i].kind == Target::Kind::IntoIt) continue;
    fs::path temporary;
    int fd = -1;
    try {
      fd = CreateTemporary(files_[i].path, targets[i], temporary);
    } catch (...) {
      removeTemporaries();
      throw;
    }
    written.emplace_back(temporary, i);
    int error = WriteAll(fd, files_[i].bytes);
    if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
    if (error != 0) {
      removeTemporaries();
      FailWithErrno(files_[i].path, error);
    }
  }
  for (std::size_t done = 0; done < written.size(); ++done) {
    const auto& [temporary, i] = written[done];
    if (::rename(temporary.c_str(), targets[i].path.c_str()) != 0) {
      const int error = errno;
      for (std::size_t rest = done; rest < written.size(); ++rest) ::unlink(written[rest].first.c_str());
      FailWithErrno(files_[i].path, error);
    }
  }
  for (const fs::path& path : stale_) {
    struct stat info;
    if (::lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) ::unlink(path.c_str());
  }
}

void WriteWholeFile(const fs::path& path, std::string_view bytes, AtALink links) {
  FileSet set(links);
  set.Add(path, std::string(bytes));
  set.Commit();
}

void WriteToStandardOutput(std::string_view bytes) {
  if (const int error = WriteAll(STDOUT_FILENO, bytes); error != 0) {
    throw FileOutputError(std::string("cannot write to standard output: ") + std::strerror(error));
  }
}

HoldFileWrites::HoldFileWrites() : hold_(WriteGate()) {}

}  // namespace platform
