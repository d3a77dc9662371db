// The signals that would end the process, in one place: which they are, holding them while a
// file is being replaced, and ending the process by one of them as its default action would.
// SIGINT is not among them: it is Ctrl-Break (machine/interrupt.h). Neither are the faults a
// thread raises itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT).
// On Windows there are no signal masks: nothing is held, and a process ends by its exit code.
#pragma once

#include <signal.h>

namespace platform {

#ifndef _WIN32
// SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM,
// SIGPROF, SIGIO, SIGPWR, SIGSTKFLT: every asynchronous signal whose default action ends a
// process.
sigset_t TerminatingSignals();
#endif

// A write into a broken pipe, or past the file size limit, fails with EPIPE or EFBIG and is
// reported like any other failed write, instead of ending the process unannounced. On Windows:
// standard output and error are made binary, lines ending in "\n" alone as elsewhere.
void ReportWriteFailuresInsteadOfSignals();

// While one lives, the terminating signals wait in this thread; they take effect (and end the
// process) when it goes.
class HoldTerminatingSignals {
 public:
  HoldTerminatingSignals();
  ~HoldTerminatingSignals();
  HoldTerminatingSignals(const HoldTerminatingSignals&) = delete;
  HoldTerminatingSignals& operator=(const HoldTerminatingSignals&) = delete;

#ifndef _WIN32
 private:
  sigset_t before_;
#endif
};

// Ends the process by `signal`, as its default action does (so the parent sees it), whatever
// this thread had made of it.
[[noreturn]] void EndBySignal(int signal);

}  // namespace platform
