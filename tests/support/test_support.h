// Helpers for the tests: temporary folders, the program run in-process under the headless
// backend or as a process of its own, and files read whole.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Runs `body` in this process under the headless backend typing `script`, with the video
// hardware and console as at power-on, and returns the exit code. Snapshots go to
// `snapshotDirectory` (by default a temporary folder of this test process). A script that does
// not parse fails the test.
int RunHeadless(std::string_view script, const std::function<void()>& body,
                const std::filesystem::path& snapshotDirectory = {});

struct ProcessResult {
  int exitCode = -1;  // -1: killed (by a signal or the time limit)
  std::string out;
  std::string err;
};

// Runs the program's binary with these arguments in `workingDirectory`.
ProcessResult RunMorveth(const std::vector<std::string>& arguments, const std::filesystem::path& workingDirectory,
                         int timeLimitSeconds = 120);
// Runs any binary the same way.
ProcessResult RunProcess(const std::string& binary, const std::vector<std::string>& arguments,
                         const std::filesystem::path& workingDirectory, int timeLimitSeconds = 120);

// A tmpfs of its own, mounted on a fresh folder for a test that needs a full disk or device
// nodes (which a shared temporary folder may not allow), unmounted and removed when it goes.
// Only root can mount one: Mount returns nullptr and says why otherwise.
class ScratchTmpfs {
 public:
  static std::unique_ptr<ScratchTmpfs> Mount(const std::string& size, std::string& why);
  ~ScratchTmpfs();
  ScratchTmpfs(const ScratchTmpfs&) = delete;
  ScratchTmpfs& operator=(const ScratchTmpfs&) = delete;
  const std::filesystem::path& path() const { return folder_.path(); }
  std::filesystem::path operator/(std::string_view name) const { return folder_.path() / name; }

 private:
  ScratchTmpfs() = default;
  TempDir folder_;
};

// A character (or, with `block`, a block) device node; false when it cannot be made.
bool MakeDeviceNode(const std::filesystem::path& path, unsigned major, unsigned minor, bool block = false);

// The names in a folder, sorted.
std::vector<std::string> Listing(const std::filesystem::path& folder);

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, std::string_view bytes);

// A PNG file's tEXt chunks in order, keyword and text, read here chunk by chunk; and the file
// without them.
std::vector<std::pair<std::string, std::string>> PngTextChunks(const std::string& png);
std::string WithoutTextChunks(const std::string& png);

// The 25 rows of a text snapshot (NAME.txt), each 80 characters of UTF-8, trailing blanks kept.
std::vector<std::string> SnapshotRows(const std::filesystem::path& directory, std::string_view name);

}  // namespace test
