#include "platform/host/file_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/host/one_line.h"
#include "platform/host/process_signals.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

std::atomic<bool> abandoned{false};
constexpr int kWaitSliceMs = 10;  // how soon a wait sees AbandonWaits

std::recursive_mutex& WriteGate() {
  static std::recursive_mutex gate;
  return gate;
}

[[noreturn]] void Fail(const fs::path& path, const std::string& reason) {
  throw FileOutputError("cannot write " + ShowControlCharacters(path.string()) + ": " + reason);
}

[[noreturn]] void FailWithErrno(const fs::path& path, int error) { Fail(path, std::strerror(error)); }

void PauseOrAbandon(const fs::path& path) {
  if (abandoned.load()) {
    throw WaitAbandoned("cannot write " + ShowControlCharacters(path.string()) + ": the run is ending");
  }
  ::poll(nullptr, 0, kWaitSliceMs);
}

// How an output's name is to be written.
struct Target {
  enum class Kind { NewFile, ReplaceFile, IntoIt } kind;
  fs::path path;     // the name written (a link's target when links are followed)
  mode_t mode = 0;   // ReplaceFile: the permissions the file keeps
  dev_t device = 0;  // ReplaceFile, IntoIt: the very file found
  ino_t inode = 0;
  mode_t type = 0;
};

constexpr const char* kReplaced = "replaced by another file while it was being written";

Target Found(Target::Kind kind, const fs::path& path, const struct stat& info) {
  return {kind,        path,        static_cast<mode_t>(info.st_mode & 07777),
          info.st_dev, info.st_ino, static_cast<mode_t>(info.st_mode & S_IFMT)};
}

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
    if (S_ISREG(info.st_mode)) return Found(Target::Kind::ReplaceFile, path, info);
    if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode)) return Found(Target::Kind::IntoIt, path, info);
    if (S_ISDIR(info.st_mode)) FailWithErrno(given, EISDIR);
    Fail(given, "not a regular file, FIFO or character device");
  }
}

// Returns 0, or the errno of the failed write. A descriptor that does not take more now (a
// FIFO or device opened without blocking) is waited for, as long as waits are not abandoned.
int WriteAll(int fd, std::string_view bytes, const fs::path& path = {}) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (abandoned.load()) PauseOrAbandon(path);
      pollfd ready{fd, POLLOUT, 0};
      ::poll(&ready, 1, kWaitSliceMs);
      continue;
    }
    if (n < 0) return errno;
    if (n == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// Opens a FIFO or device planned as `target`, waiting for a FIFO's reader: never through a
// link (O_NOFOLLOW), never truncating, and only the very file planned.
int OpenIntoIt(const fs::path& given, const Target& target) {
  for (;;) {
    const int fd = ::open(target.path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == ENXIO && target.type == S_IFIFO) {  // no reader yet
      PauseOrAbandon(given);
      continue;
    }
    if (fd < 0 && errno == EINTR) continue;
    if (fd < 0) FailWithErrno(given, errno);
    struct stat info;
    if (::fstat(fd, &info) != 0 || info.st_dev != target.device || info.st_ino != target.inode ||
        (info.st_mode & S_IFMT) != target.type) {
      ::close(fd);
      Fail(given, kReplaced);
    }
    return fd;
  }
}

void WriteIntoIt(const fs::path& given, int fd, std::string_view bytes) {
  int error = WriteAll(fd, bytes, given);
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error != 0) FailWithErrno(given, error);
}

// Advisory locks (flock) on the folders of a set's regular files, taken in one order so that
// runs locking the same folders never wait for each other in a circle. A folder that cannot be
// opened to be locked is written unlocked.
class FolderLocks {
 public:
  FolderLocks(const std::vector<fs::path>& names) {
    struct Folder {
      dev_t device;
      ino_t inode;
      int fd;
      fs::path name;
    };
    std::vector<Folder> folders;
    for (const fs::path& name : names) {
      const fs::path folder = name.parent_path().empty() ? fs::path(".") : name.parent_path();
      const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      struct stat info;
      if (fd < 0) continue;
      if (::fstat(fd, &info) != 0) {
        ::close(fd);
        continue;
      }
      const bool seen = std::any_of(folders.begin(), folders.end(),
                                    [&](const Folder& f) { return f.device == info.st_dev && f.inode == info.st_ino; });
      if (seen) {
        ::close(fd);
        continue;
      }
      folders.push_back({info.st_dev, info.st_ino, fd, name});
    }
    std::sort(folders.begin(), folders.end(), [](const Folder& a, const Folder& b) {
      return a.device != b.device ? a.device < b.device : a.inode < b.inode;
    });
    for (const Folder& folder : folders) fds_.push_back(folder.fd);
    try {
      for (std::size_t i = 0; i < folders.size(); ++i) {
        while (::flock(folders[i].fd, LOCK_EX | LOCK_NB) != 0) {
          if (errno != EWOULDBLOCK && errno != EINTR) break;  // a folder that takes no lock
          PauseOrAbandon(folders[i].name);
        }
      }
    } catch (...) {
      Release();
      throw;
    }
  }
  ~FolderLocks() { Release(); }
  FolderLocks(const FolderLocks&) = delete;
  FolderLocks& operator=(const FolderLocks&) = delete;

 private:
  void Release() {
    for (const int fd : fds_) ::close(fd);  // closing releases the lock
    fds_.clear();
  }
  std::vector<int> fds_;
};

// A name in the target's folder that no file has: ".NAME.PID.XXXXXXXX.part".
int CreateTemporary(const fs::path& given, const Target& target, fs::path& temporary) {
  thread_local std::mt19937_64 random(
      std::random_device{}() ^ static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      static_cast<std::uint64_t>(::getpid()));
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  constexpr std::size_t kLongestStem = 200;  // room for the rest within a name's 255 bytes
  const std::string leaf = target.path.filename().string().substr(0, kLongestStem);
  const fs::path folder = target.path.parent_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "." + leaf + "." + std::to_string(::getpid()) + ".";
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
  // Each FIFO or device in turn (a reader may read them one after another), each checked to be
  // the very file planned once it is open; the regular files are planned again only once every
  // wait is over, since a link followed may have changed meanwhile.
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (targets[i].kind == Target::Kind::IntoIt)
      WriteIntoIt(files_[i].path, OpenIntoIt(files_[i].path, targets[i]), files_[i].bytes);
  }
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (targets[i].kind == Target::Kind::IntoIt) continue;
    targets[i] = Plan(files_[i].path, links_);
    if (targets[i].kind == Target::Kind::IntoIt) Fail(files_[i].path, kReplaced);
  }

  std::vector<fs::path> renamed;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (targets[i].kind != Target::Kind::IntoIt) renamed.push_back(targets[i].path);
  }
  // Held while another run's lock is waited for, so that a thread about to end the process
  // waits for this set; that thread abandons the waits first.
  const HoldFileWrites holdOthers;
  const FolderLocks locks(renamed);
  const HoldTerminatingSignals holdSignals;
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

void AbandonWaits() { abandoned.store(true); }

namespace detail {

bool ClaimName(const fs::path& temporary, const fs::path& name, bool byLinking) {
#ifdef RENAME_NOREPLACE
  if (!byLinking) {
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS) FailWithErrno(name, errno);
  }
#else
  (void)byLinking;
#endif
  // A file system without it: a new link fails on a name that is there.
  if (::link(temporary.c_str(), name.c_str()) != 0) {
    if (errno == EEXIST) return false;
    FailWithErrno(name, errno);
  }
  ::unlink(temporary.c_str());
  return true;
}

}  // namespace detail

fs::path WriteUnderNewName(const fs::path& folder, const std::function<std::string(int n)>& nameFor,
                           std::string_view bytes) {
  const fs::path first = folder / nameFor(1);
  const Target target{Target::Kind::NewFile, first};
  const HoldTerminatingSignals holdSignals;
  const HoldFileWrites holdOthers;
  fs::path temporary;
  const int fd = CreateTemporary(first, target, temporary);
  int error = WriteAll(fd, bytes);
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    FailWithErrno(first, error);
  }
  try {
    for (int n = 1;; ++n) {
      const fs::path name = n == 1 ? first : folder / nameFor(n);
      if (detail::ClaimName(temporary, name)) return name;
    }
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
}

void RemoveStaleTemporaries(const fs::path& folder) {
  constexpr int kUntouchedSeconds = 60;  // a writer in another process namespace is not seen
  DIR* listing = ::opendir(folder.c_str());
  if (!listing) return;
  const int folderFd = ::dirfd(listing);
  const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  while (const dirent* entry = ::readdir(listing)) {
    // ".NAME.PID.XXXXXXXX.part"
    const std::string_view name = entry->d_name;
    constexpr std::string_view kEnd = ".part";
    constexpr std::size_t kRandom = 8;
    if (name.size() < 1 + kEnd.size() + kRandom + 3 || name[0] != '.' || !name.ends_with(kEnd)) continue;
    const std::string_view rest = name.substr(0, name.size() - kEnd.size() - kRandom);
    if (!rest.ends_with('.')) continue;
    const std::size_t dot = rest.find_last_of('.', rest.size() - 2);
    if (dot == 0 || dot == std::string_view::npos) continue;
    const std::string_view digits = rest.substr(dot + 1, rest.size() - dot - 2);
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    const pid_t writer = static_cast<pid_t>(std::stol(std::string(digits)));
    if (writer <= 0 || ::kill(writer, 0) == 0 || errno != ESRCH) continue;
    struct stat info;
    if (::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
    if (now - info.st_mtime < kUntouchedSeconds) continue;
    ::unlinkat(folderFd, entry->d_name, 0);
  }
  ::closedir(listing);
}

}  // namespace platform
