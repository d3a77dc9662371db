/*
 * Blocks a fixed list of signals for the calling thread while a HoldTerminatingSignals lives, and
 * can end the process by a chosen signal. The destructor puts back the saved mask instead of
 * unblocking the list, so holds may be nested.
 */
#include "platform/host/process_signals.h"

#include <pthread.h>
#include <unistd.h>

#include <initializer_list>

namespace platform {

sigset_t TerminatingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : {SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM,
                           SIGPROF, SIGIO, SIGPWR, SIGSTKFLT}) {
    sigaddset(&set, signal);
  }
  return set;
}

void ReportWriteFailuresInsteadOfSignals() {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

HoldTerminatingSignals::HoldTerminatingSignals() {
  const sigset_t held = TerminatingSignals();
  pthread_sigmask(SIG_BLOCK, &held, &before_);
}

HoldTerminatingSignals::~HoldTerminatingSignals() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

void EndBySignal(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  // The default action must be set before the signal is unblocked: one already pending is
  // delivered at the unblocking, and would still run the old handler.
  sigaction(signal, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal);  // for a signal whose default action is not to end the process
}

}  // namespace platform
