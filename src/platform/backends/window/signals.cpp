#include "platform/backends/window/signals.h"

#include <pthread.h>
#include <unistd.h>

#include "platform/host/file_output.h"
#include "platform/host/process_signals.h"
#include "platform/machine/exit_codes.h"
#include "platform/machine/interrupt.h"

namespace platform::window {

SignalWatch::SignalWatch(std::function<bool()> interrupt) : interrupt_(std::move(interrupt)) {
  watched_ = TerminatingSignals();
  sigaddset(&watched_, SIGINT);
  // Ignored, so that a failed write says why (ReportWriteFailuresInsteadOfSignals).
  sigdelset(&watched_, SIGPIPE);
  sigdelset(&watched_, SIGXFSZ);
  pthread_sigmask(SIG_BLOCK, &watched_, &before_);
  watcher_ = std::thread([this] { Watch(); });
}

SignalWatch::~SignalWatch() {
  stop_.store(true);
  // SIGINT to the watcher alone ends its wait, and it sees stop_ first.
  pthread_kill(watcher_.native_handle(), SIGINT);
  watcher_.join();
  pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

void SignalWatch::Watch() {
  for (;;) {
    int signal = 0;
    if (sigwait(&watched_, &signal) != 0) continue;
    if (stop_.load()) return;
    if (signal != SIGINT) {
      const HoldFileWrites hold;  // a screenshot being saved is saved whole
      EndBySignal(signal);
    }
    NoteInterrupt();
    if (interrupt_()) {
      const HoldFileWrites hold;
      _exit(kExitBreak);
    }
  }
}

}  // namespace platform::window
