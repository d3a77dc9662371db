/*
 * Gives tests a folder that removes itself, two ways of running a program and small readers for
 * what a run leaves behind. An in-process run parses its key script first, then resets the video
 * hardware and console, installs a headless backend and calls the body. A run as a separate
 * process sends its output to files in a temporary folder and reads them back once the child has
 * ended. The PNG helpers share one walk over the chunks, and the helpers that need POSIX or Linux
 * calls are left out on Windows.
 */
#include "test_support.h"

#include <gtest/gtest.h>
#ifndef _WIN32  // Windows: test_support_windows.cpp
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/backends/headless/headless_backend.h"
#include "platform/backends/headless/key_script.h"
#include "platform/machine/backend.h"
#include "platform/runtime/console.h"

namespace test {

#ifndef _WIN32
TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "morveth-test-XXXXXX").string();
  // mkdtemp writes the name it chose over the six X's, so it needs a writable buffer, and
  // `pattern` holds the real path afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  path_ = pattern;
}
#endif

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken its own rights to the folder away, which would stop the removal. Errors
  // are dropped because a destructor must not throw.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

int RunHeadless(std::string_view script, const std::function<void()>& body,
                const std::filesystem::path& snapshotDirectory) {
  platform::headless::KeyScriptError error;
  bool ok = false;
  auto items = platform::headless::ParseKeyScript(script, error, ok);
  if (!ok) {
    ADD_FAILURE() << error.message;
    return -1;
  }
  // Made on the first run and kept until the process ends, so a test can still read its snapshots
  // after this function has returned.
  static TempDir processSnapshots;
  platform::ResetVideoHardware();
  ResetConsole();
  auto backend = platform::headless::MakeHeadlessBackend(
      std::move(items), snapshotDirectory.empty() ? processSnapshots.path() : snapshotDirectory);
  // Declared after `backend`, so it is destroyed first, while the backend it was given still
  // exists.
  const platform::BackendInstalled installed(backend.get());
  return platform::RunProgram(body);
}

#ifndef _WIN32
ProcessResult RunProcess(const std::string& binary, const std::vector<std::string>& arguments,
                         const std::filesystem::path& workingDirectory, int timeLimitSeconds) {
  TempDir capture;
  const std::string outPath = capture / "out", errPath = capture / "err";
  std::vector<char*> argv;
#ifdef MORVETH_TEST_EMULATOR
  // A build for another processor runs its programs under the emulator its tests run under.
  const std::string runner = MORVETH_TEST_EMULATOR;
  argv.push_back(const_cast<char*>(runner.c_str()));
#else
  const std::string& runner = binary;
#endif
  argv.push_back(const_cast<char*>(binary.c_str()));
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The files are opened before chdir, but a relative `binary` is looked up from
    // `workingDirectory`. Failed set-up ends in 127, as a failed execv does, and _exit keeps the
    // child from running the parent's exit handlers.
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        chdir(workingDirectory.c_str()) != 0) {
      _exit(127);
    }
    execv(runner.c_str(), argv.data());
    _exit(127);
  }
  ProcessResult result;
  if (pid < 0) return result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeLimitSeconds);
  int status = 0;
  for (;;) {
    // WNOHANG returns at once while the child runs, which leaves room to check the deadline on
    // every turn.
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // The second wait blocks until the killed child is reaped. Its status then says death by
      // signal, which becomes -1 below.
      waitpid(pid, &status, 0);
      ADD_FAILURE() << binary << " ran past its time limit of " << timeLimitSeconds << " s";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadFile(outPath);
  result.err = ReadFile(errPath);
  return result;
}
#endif

ProcessResult RunMorveth(const std::vector<std::string>& arguments, const std::filesystem::path& workingDirectory,
                         int timeLimitSeconds) {
  return RunProcess(MORVETH_BINARY, arguments, workingDirectory, timeLimitSeconds);
}

#ifndef _WIN32
std::unique_ptr<ScratchTmpfs> ScratchTmpfs::Mount(const std::string& size, std::string& why) {
  if (geteuid() != 0) {
    why = "only root can mount a tmpfs";
    return nullptr;
  }
  std::unique_ptr<ScratchTmpfs> scratch(new ScratchTmpfs);
  const std::string options = "size=" + size + ",mode=0755";
  // On failure `why` is built from errno before `scratch` is destroyed, because the destructor's
  // own umount2 could change it.
  if (mount("tmpfs", scratch->path().c_str(), "tmpfs", 0, options.c_str()) != 0) {
    why = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    return nullptr;
  }
  return scratch;
}

// This body runs before folder_ is destroyed, so the mount is gone when the folder under it is
// removed. MNT_DETACH works even while files there are open.
ScratchTmpfs::~ScratchTmpfs() { umount2(path().c_str(), MNT_DETACH); }

bool MakeDeviceNode(const std::filesystem::path& path, unsigned major, unsigned minor, bool block) {
  return mknod(path.c_str(), (block ? S_IFBLK : S_IFCHR) | 0666, makedev(major, minor)) == 0;
}
#endif

std::vector<std::string> Listing(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // With the error code, a folder that cannot be opened gives an empty list and no exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> SnapshotRows(const std::filesystem::path& directory, std::string_view name) {
  std::vector<std::string> rows;
  std::istringstream text(ReadFile(directory / (std::string(name) + ".txt")));
  for (std::string row; std::getline(text, row);) rows.push_back(row);
  return rows;
}

namespace {

// Calls visit(type, data, whole chunk) for every chunk after the signature.
template <typename Visit>
void ForEachChunk(const std::string& png, Visit visit) {
  auto number = [&](std::size_t at) {
    std::uint32_t n = 0;
    // Lengths are stored high byte first: 0, 0, 1, 2 gives 258. Without the cast, bytes above 127
    // could turn negative and spoil the sum.
    for (int i = 0; i < 4; ++i) n = n << 8 | static_cast<unsigned char>(png[at + i]);
    return n;
  };
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = number(at);
    // A chunk is its data plus 12 bytes: length, type and checksum. The loop condition keeps this
    // subtraction from wrapping, and a length that runs past the end stops the walk. A first chunk
    // with 13 data bytes takes 25, so the next starts at 33.
    if (length > png.size() - at - 12) break;
    visit(png.substr(at + 4, 4), png.substr(at + 8, length), png.substr(at, length + 12));
    at += length + 12;
  }
}

}  // namespace

std::vector<std::pair<std::string, std::string>> PngTextChunks(const std::string& png) {
  std::vector<std::pair<std::string, std::string>> texts;
  ForEachChunk(png, [&](const std::string& type, const std::string& data, const std::string&) {
    if (type != "tEXt") return;
    const std::size_t nul = data.find('\0');
    // Without a NUL the whole data becomes the keyword and the text is empty.
    texts.emplace_back(data.substr(0, nul), nul == std::string::npos ? "" : data.substr(nul + 1));
  });
  return texts;
}

std::string WithoutTextChunks(const std::string& png) {
  std::string out = png.substr(0, 8);
  ForEachChunk(png, [&](const std::string& type, const std::string&, const std::string& whole) {
    if (type != "tEXt") out += whole;
  });
  return out;
}

}  // namespace test
