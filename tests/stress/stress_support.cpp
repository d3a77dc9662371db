#include "stress_support.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/test_support.h"

#if defined(__SANITIZE_ADDRESS__)
#define MORVETH_STRESS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVETH_STRESS_SANITIZED 1
#endif
#endif

namespace stress {

namespace {

long StatusField(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field + ":")) return std::strtol(line.c_str() + field.size() + 1, nullptr, 0);
  }
  return 0;
}

}  // namespace

double Scale() {
  if (const char* text = std::getenv("MORVETH_STRESS_SCALE")) {
    const double scale = std::strtod(text, nullptr);
    if (scale > 0) return scale;
  }
#ifdef MORVETH_STRESS_SANITIZED
  return 0.3;
#else
  return 1.0;
#endif
}

long Scaled(long base, long least) { return std::max(least, static_cast<long>(static_cast<double>(base) * Scale())); }

WatchedRun RunWatched(const std::vector<std::string>& arguments, const std::filesystem::path& workingDirectory,
                      int timeLimitSeconds, const std::function<void(pid_t, double)>& watch) {
  test::TempDir capture;
  const std::string errPath = capture / "err";
  std::vector<std::string> args = {MORVETH_BINARY};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Closed by the exec: until then the child is a copy of this process, whose memory is not the
  // program's to be counted.
  int execDone[2];
  if (pipe2(execDone, O_CLOEXEC) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(execDone[0]);
    // The sanitizers hold freed memory back for a while; held back without end it would look
    // like growth.
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    setenv("ASAN_OPTIONS", (asan + (asan.empty() ? "" : ":") + "quarantine_size_mb=16").c_str(), 1);
    const rlimit noCore{0, 0};  // a signal that dumps core leaves no file behind
    setrlimit(RLIMIT_CORE, &noCore);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open("/dev/null", O_WRONLY);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        chdir(workingDirectory.c_str()) != 0) {
      _exit(127);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(execDone[1]);
  WatchedRun run;
  if (pid < 0) {
    close(execDone[0]);
    return run;
  }
  char ignored;
  while (read(execDone[0], &ignored, 1) < 0 && errno == EINTR) {}
  close(execDone[0]);
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  rusage usage{};
  long ownPeakKb = 0;
  for (;;) {
    if (wait4(pid, &status, WNOHANG, &usage) == pid) break;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds > timeLimitSeconds) {
      run.timedOut = true;
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      break;
    }
    if (const long rss = StatusField(pid, "VmRSS")) run.residentKb.push_back(rss);
    ownPeakKb = std::max(ownPeakKb, StatusField(pid, "VmHWM"));
    if (watch) watch(pid, seconds);
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  // The kernel's figure counts the resident memory of the process that forked it, this one:
  // the program's own high-water mark is what was sampled.
  run.peakKb = ownPeakKb > 0 ? ownPeakKb : usage.ru_maxrss;
  run.err = test::ReadFile(errPath);
  return run;
}

namespace {

bool SignalIn(pid_t pid, int signal, const char* field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field)) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
  }
  return false;
}

}  // namespace

bool TakesSignal(pid_t pid, int signal) { return SignalIn(pid, signal, "SigBlk:"); }

bool CatchesSignal(pid_t pid, int signal) { return SignalIn(pid, signal, "SigCgt:"); }

bool UnderSanitizer() {
#ifdef MORVETH_STRESS_SANITIZED
  return true;
#else
  return false;
#endif
}

long ResidentGrowthKb(const std::vector<long>& residentKb) {
  if (residentKb.size() < 8) return 0;
  // The third quarter, not the last: the last look at the screen at the very end makes a
  // picture of it, and that is not growth.
  const auto quarter = static_cast<long>(residentKb.size() / 4);
  const long early = *std::max_element(residentKb.begin(), residentKb.begin() + quarter);
  const long late = *std::max_element(residentKb.begin() + 2 * quarter, residentKb.begin() + 3 * quarter);
  return late - early;
}

}  // namespace stress
