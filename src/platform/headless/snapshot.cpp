/*
 * Writes the screen as a group of files that share one stem, a PNG first and then the files
 * SnapshotFiles returns. The backend maker here wraps that in a callback, so a failed write leaves
 * the callback as an exception.
 */
#include "platform/headless/snapshot.h"

#include <signal.h>

#include <fstream>
#include <stdexcept>

#include "platform/headless/headless_backend.h"
#include "platform/headless/snapshot_files.h"
#include "platform/png_file.h"
#include "platform/screen_render.h"

namespace platform::headless {

namespace {

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Tested after close, because buffered bytes may be written only then; a failed open shows here
  // too.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// A snapshot is written whole: a request to end (SIGTERM, SIGHUP) waits until its files are
// complete and then ends the process as usual, leaving no half-written file behind.
class HoldTermination {
 public:
  HoldTermination() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGTERM);
    sigaddset(&held, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &held, &before_);
  }
  // Puts the old mask back rather than unblocking, so a signal the caller already held stays held.
  ~HoldTermination() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  HoldTermination(const HoldTermination&) = delete;
  HoldTermination& operator=(const HoldTermination&) = delete;

 private:
  sigset_t before_;
};

}  // namespace

void WriteSnapshot(const std::filesystem::path& directory, const std::string& name) {
  const HoldTermination hold;
  const std::string stem = (directory / name).string();
  // The extension is appended, not replaced: "a.b" becomes "a.b.png".
  WriteScreenPng(stem + ".png");
  for (const SnapshotFile& file : SnapshotFiles()) WriteFile(stem + file.extension, file.bytes);
}

std::unique_ptr<Backend> MakeHeadlessBackend(std::vector<ScriptItem> script, std::filesystem::path snapshotDirectory) {
  return MakeHeadlessBackend(std::move(script),
                             [directory = std::move(snapshotDirectory)](const std::string& name) {
                               WriteSnapshot(directory, name);
                             });
}

}  // namespace platform::headless
