// Windows: a regular file is written under a temporary name in its folder and moved into place
// with MoveFileEx, replacing what was there; the other kinds of file there are have no place
// here. A link is followed or replaced as on POSIX systems.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/host/file_output.h"
#include "platform/host/one_line.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

// The one lock for file writes in this process. It is recursive so that a thread already inside
// Commit can make another HoldFileWrites without blocking on itself, while other threads wait.
std::recursive_mutex& WriteGate() {
  static std::recursive_mutex gate;
  return gate;
}

[[noreturn]] void Fail(const fs::path& path, const std::string& reason) {
  throw FileOutputError("cannot write " + ShowControlCharacters(path.string()) + ": " + reason);
}

[[noreturn]] void FailWithErrno(const fs::path& path, int error) { Fail(path, std::strerror(error)); }

// The system's reason, in the C library's words where it has them.
[[noreturn]] void FailWithLastError(const fs::path& path, DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: FailWithErrno(path, ENOENT);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: FailWithErrno(path, EACCES);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: FailWithErrno(path, ENOSPC);
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: FailWithErrno(path, EEXIST);
    default: Fail(path, std::system_category().message(static_cast<int>(error)));
  }
}

// The name a regular file is written at: a link's target when links are followed.
fs::path Plan(const fs::path& given, AtALink links) {
  // A chain of 40 links is followed to its end; a 41st link is refused, so a loop of links ends in
  // an error instead of running forever.
  constexpr int kLinksFollowed = 40;
  fs::path path = given;
  for (int followed = 0;; ++followed) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    // Tested before the error, since a missing file may set that too. Nothing there is a valid
    // answer: the file is new, or a dangling link names a target still to be created.
    if (status.type() == fs::file_type::not_found) return path;
    if (error) Fail(given, error.message());
    if (status.type() == fs::file_type::symlink) {
      if (links == AtALink::ReplaceTheLink) return path;
      if (followed == kLinksFollowed) Fail(given, "too many levels of symbolic links");
      const fs::path target = fs::read_symlink(path, error);
      if (error) Fail(given, error.message());
      // A relative target counts from the link's own folder: a link at out/a that holds ../b gives
      // out/../b.
      path = target.is_absolute() ? target : path.parent_path() / target;
      continue;
    }
    if (status.type() == fs::file_type::regular) return path;
    if (status.type() == fs::file_type::directory) FailWithErrno(given, EISDIR);
    Fail(given, "not a regular file");
  }
}

// A name in the target's folder that no file has: ".NAME.XXXXXXXX.part", made here.
HANDLE CreateTemporary(const fs::path& given, const fs::path& target, fs::path& temporary) {
  thread_local std::mt19937_64 random(
      std::random_device{}() ^ static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      static_cast<std::uint64_t>(GetCurrentProcessId()));
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  constexpr std::size_t kLongestStem = 200;
  // Cutting the name to 200 keeps the temporary one, at 1 + 200 + 1 + 8 + 5 = 215 characters,
  // within the usual limit of 255 for one name.
  const std::string leaf = target.filename().string().substr(0, kLongestStem);
  const fs::path folder = target.parent_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "." + leaf + ".";
    for (int i = 0; i < 8; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    name += ".part";
    temporary = folder.empty() ? fs::path(name) : folder / name;
    // CREATE_NEW fails if the name exists, so no existing file is opened; only that failure leads
    // to another random name, up to 100 tries in all. The handle shares nothing: the caller must
    // close it before the file can be moved or deleted.
    const HANDLE file =
        CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) FailWithLastError(given, error);
  }
  FailWithErrno(given, EEXIST);
}

// 0, or the system's error.
DWORD WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    // WriteFile takes a 32-bit count, so longer data goes in pieces of at most 1 GiB: 2.5 GiB
    // takes at least three calls. A short write just leaves more for the next round.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return GetLastError();
    if (written == 0) return ERROR_WRITE_FAULT;
    bytes.remove_prefix(written);
  }
  return 0;
}

}  // namespace

void FileSet::Add(const fs::path& path, std::string bytes) { files_.push_back({path, std::move(bytes)}); }

void FileSet::RemoveStale(const fs::path& path) { stale_.push_back(path); }

void FileSet::Commit() {
  // Every name is planned before the first temporary file exists, so a refused one leaves nothing
  // to clean up. From here files_[i], targets[i] and written[i] belong together.
  std::vector<fs::path> targets;
  for (const File& file : files_) targets.push_back(Plan(file.path, links_));

  const HoldFileWrites holdOthers;
  std::vector<fs::path> written;
  auto removeTemporaries = [&](std::size_t from) {
    for (std::size_t i = from; i < written.size(); ++i) DeleteFileW(written[i].c_str());
  };
  for (std::size_t i = 0; i < files_.size(); ++i) {
    fs::path temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    try {
      file = CreateTemporary(files_[i].path, targets[i], temporary);
    } catch (...) {
      removeTemporaries(0);
      throw;
    }
    written.push_back(temporary);
    DWORD error = WriteAll(file, files_[i].bytes);
    // Closed even after a failed write, as an open file could not be deleted; the first error is
    // the one reported.
    if (!CloseHandle(file) && error == 0) error = GetLastError();
    if (error != 0) {
      removeTemporaries(0);
      FailWithLastError(files_[i].path, error);
    }
  }
  // Moves start only when every temporary file is complete. When move i fails, the temporaries
  // from i on are deleted; the earlier ones have already become their targets and stay.
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (!MoveFileExW(written[i].c_str(), targets[i].c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      const DWORD error = GetLastError();
      removeTemporaries(i);
      FailWithLastError(files_[i].path, error);
    }
  }
  for (const fs::path& path : stale_) {
    std::error_code error;
    // symlink_status looks at the link itself, so a link to a folder is removed and a real folder
    // is kept. Errors are dropped, because the set is already in place.
    if (!fs::is_directory(fs::symlink_status(path, error))) fs::remove(path, error);
  }
}

void WriteWholeFile(const fs::path& path, std::string_view bytes, AtALink links) {
  FileSet set(links);
  set.Add(path, std::string(bytes));
  set.Commit();
}

void WriteToStandardOutput(std::string_view bytes) {
  // Sends out what stdio still buffers first, since _write goes past that buffer and would
  // overtake it.
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);  // the bytes as they are
  while (!bytes.empty()) {
    const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1u << 30));
    const int n = _write(_fileno(stdout), bytes.data(), chunk);
    if (n <= 0) throw FileOutputError(std::string("cannot write to standard output: ") + std::strerror(errno));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

HoldFileWrites::HoldFileWrites() : hold_(WriteGate()) {}

// Nothing here waits: there are no FIFOs, and no locks between runs.
void AbandonWaits() {}

// The temporary names carry no process id here: a killed run's are left.
void RemoveStaleTemporaries(const fs::path&) {}

namespace detail {

// Moving a file onto a name fails when one is there, unless told to replace it.
bool ClaimName(const fs::path& temporary, const fs::path& name, bool) {
  // Without MOVEFILE_REPLACE_EXISTING the test for a file and the taking of the name are one step,
  // with no gap for another program to claim it.
  if (MoveFileExW(temporary.c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
  const DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return false;
  FailWithLastError(name, error);
}

}  // namespace detail

fs::path WriteUnderNewName(const fs::path& folder, const std::function<std::string(int n)>& nameFor,
                           std::string_view bytes) {
  const fs::path first = folder / nameFor(1);
  const HoldFileWrites holdOthers;
  fs::path temporary;
  const HANDLE file = CreateTemporary(first, first, temporary);
  DWORD error = WriteAll(file, bytes);
  if (!CloseHandle(file) && error == 0) error = GetLastError();
  if (error != 0) {
    DeleteFileW(temporary.c_str());
    FailWithLastError(first, error);
  }
  try {
    // The bytes are written once and only the name changes: with the first two names taken,
    // ClaimName returns false twice and the third is used. The loop has no limit, so nameFor must
    // come to a free name in the end.
    for (int n = 1;; ++n) {
      const fs::path name = n == 1 ? first : folder / nameFor(n);
      if (detail::ClaimName(temporary, name)) return name;
    }
  } catch (...) {
    DeleteFileW(temporary.c_str());
    throw;
  }
}

}  // namespace platform
