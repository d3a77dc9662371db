// What the stress tests share: their sizes, and the program run as a process whose memory is
// watched while it runs.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace stress {

// MORVETH_STRESS_SCALE multiplies the sizes of the stress tests (default 1; under the
// sanitizers, which run the program some ten times slower, the default is 0.3).
double Scale();
// `base` times the scale, at least `least`.
long Scaled(long base, long least = 1);

struct WatchedRun {
  int exitCode = -1;  // -1: ended by a signal
  int signal = 0;     // the signal that ended it
  bool timedOut = false;
  long peakKb = 0;               // the program's high-water mark of resident memory, its whole life
  std::vector<long> residentKb;  // VmRSS, sampled every few milliseconds
  std::string err;
};

// Runs the program with these arguments in `workingDirectory`, sampling its resident memory.
// `watch`, when given, is called at every sample with the process id and the seconds since the
// start; it may signal the process. Killed after `timeLimitSeconds`.
WatchedRun RunWatched(const std::vector<std::string>& arguments, const std::filesystem::path& workingDirectory,
                      int timeLimitSeconds, const std::function<void(pid_t, double)>& watch = {});

// True once the process has `signal` blocked for a thread of its own that waits for it: past
// its start (from /proc).
bool TakesSignal(pid_t pid, int signal);
// True while the process has a handler for `signal` installed (from /proc).
bool CatchesSignal(pid_t pid, int signal);

// Whether the program runs under AddressSanitizer, whose shadow memory no address-space limit
// leaves room for.
bool UnderSanitizer();

// The growth of resident memory from the first quarter of the samples to the third (the most
// in the third quarter less the most in the first), in kilobytes.
long ResidentGrowthKb(const std::vector<long>& residentKb);

}  // namespace stress
