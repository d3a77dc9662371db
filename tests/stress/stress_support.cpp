#include "stress_support.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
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
  // Started through life_peak, which reports the program's process id and, at its end, its
  // status and its peak memory over its whole life: sampling alone would miss the peak of a
  // short run.
  std::vector<std::string> args = {LIFE_PEAK_BINARY, MORVETH_BINARY};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return {};
  const pid_t starter = fork();
  if (starter == 0) {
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
        dup2(report[1], 3) < 0 || chdir(workingDirectory.c_str()) != 0) {
      _exit(127);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(report[1]);
  WatchedRun run;
  if (starter < 0) {
    close(report[0]);
    return run;
  }
  // The program's process id comes once it runs (its exec is done), and its end after that.
  auto readLine = [&] {
    std::string line;
    char c;
    for (;;) {
      const ssize_t n = read(report[0], &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || c == '\n') return line;
      line += c;
    }
  };
  const pid_t pid = static_cast<pid_t>(std::strtol(readLine().c_str(), nullptr, 10));
  const auto start = std::chrono::steady_clock::now();
  int starterStatus = 0;
  bool reaped = false;
  for (;;) {
    if (pid <= 0) break;
    if (waitpid(starter, &starterStatus, WNOHANG) == starter) {
      reaped = true;
      break;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds > timeLimitSeconds) {
      run.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    if (const long rss = StatusField(pid, "VmRSS")) run.residentKb.push_back(rss);
    if (watch) watch(pid, seconds);
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  const std::string end = readLine();
  close(report[0]);
  if (!reaped) waitpid(starter, &starterStatus, 0);
  int status = 0;
  long peakKb = 0;
  if (std::sscanf(end.c_str(), "%d %ld", &status, &peakKb) == 2) {
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    run.peakKb = peakKb;
  } else {
    run.exitCode = WIFEXITED(starterStatus) ? WEXITSTATUS(starterStatus) : -1;
  }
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
