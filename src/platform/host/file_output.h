// Every file the program and its tools write goes through here, so that each is whole or
// absent whatever fails:
//   - a regular file (new, or in place of an existing one) is written under a temporary name in
//     its folder and renamed into place; the temporary file is removed on every failure, and the
//     terminating signals wait while it exists;
//   - an existing FIFO, character device or terminal is written into, as a shell redirection
//     would (a FIFO waits for its reader), never through a link put in its place meanwhile:
//     what is opened must be the very file planned, or the set is refused;
//   - a folder, or anything else, is refused.
// Several files can be written as one unit: all are written first, then all renamed, under an
// advisory lock (flock) on their folder, so that sets written by other runs at once never mix.
// Temporary names carry the writer's process id: ".NAME.PID.XXXXXXXX.part".
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One line: "cannot write PATH: REASON", control characters in the path shown as \xNN.
class FileOutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A wait for a FIFO's reader (or for it to read) that AbandonWaits ended.
class WaitAbandoned : public FileOutputError {
 public:
  using FileOutputError::FileOutputError;
};

// What a symbolic link at an output's name stands for.
enum class AtALink {
  WriteTheTarget,  // the file it names, as a shell redirection: for names the user gives
  ReplaceTheLink,  // nothing: the link is replaced by the file, for names the program makes up
};

class FileSet {
 public:
  explicit FileSet(AtALink links = AtALink::WriteTheTarget) : links_(links) {}

  void Add(const std::filesystem::path& path, std::string bytes);
  // A file of the same name that the set makes stale: removed once the set is in place (a link
  // is removed, not what it names; a folder is left).
  void RemoveStale(const std::filesystem::path& path);

  // Writes the set: first into every FIFO or device in turn (waiting for its reader), each
  // checked to be the file planned once it is open; then, planned again, every regular file
  // under its temporary name, then all renamed into place. Throws FileOutputError; a failure
  // before the renames changes no regular file.
  void Commit();

 private:
  struct File {
    std::filesystem::path path;
    std::string bytes;
  };
  AtALink links_;
  std::vector<File> files_;
  std::vector<std::filesystem::path> stale_;
};

void WriteWholeFile(const std::filesystem::path& path, std::string_view bytes, AtALink links = AtALink::WriteTheTarget);

// Writes a new file in `folder` under the first of nameFor(1), nameFor(2), … that no file has,
// never replacing one, whatever other programs claim at the same moment. Returns its path.
std::filesystem::path WriteUnderNewName(const std::filesystem::path& folder,
                                        const std::function<std::string(int n)>& nameFor, std::string_view bytes);

// Removes the temporary files in `folder` whose writer process is gone (killed before it could
// remove them) and that have not changed for a minute.
void RemoveStaleTemporaries(const std::filesystem::path& folder);

// From now on every wait for a FIFO's reader, for it to read or for another run's lock ends
// with WaitAbandoned, within some milliseconds. For a thread about to end the process.
// Async-signal-safe.
void AbandonWaits();

// Throws FileOutputError("cannot write to standard output: REASON").
void WriteToStandardOutput(std::string_view bytes);

// While one lives no file is half written under its temporary name: it waits for a set being
// written to be in place, and sets written later wait for it to go. For a thread that is about
// to end the process.
class HoldFileWrites {
 public:
  HoldFileWrites();

 private:
  std::unique_lock<std::recursive_mutex> hold_;
};

namespace detail {
// Gives `temporary` the name `name` unless a file has it (false then): by renameat2's
// RENAME_NOREPLACE where the system has it, else (or with `byLinking`) a hard link and unlink.
bool ClaimName(const std::filesystem::path& temporary, const std::filesystem::path& name, bool byLinking = false);
}  // namespace detail

}  // namespace platform
