#include "platform/backends/headless/interrupt_watch.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>

#include "platform/backends/headless/headless_backend.h"
#include "platform/host/process_signals.h"
#include "platform/machine/interrupt.h"

namespace platform::headless {

struct InterruptWatch::Thread {
  std::atomic<bool> stop{false};
  std::thread thread;
};

InterruptWatch::InterruptWatch(Backend& headless) : thread_(std::make_unique<Thread>()) {
  BreakPendingFromOutside(headless);  // a backend of the wrong kind is refused here, not on the thread
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  pthread_sigmask(SIG_BLOCK, &interrupt, nullptr);
  // The watching thread never takes a terminating signal: they are this thread's, held while
  // it writes a file.
  sigset_t before;
  const sigset_t terminating = TerminatingSignals();
  pthread_sigmask(SIG_BLOCK, &terminating, &before);
  thread_->thread = std::thread([this, &headless, interrupt] {
    for (;;) {
      int signal = 0;
      if (sigwait(&interrupt, &signal) != 0) continue;
      if (thread_->stop.load()) return;
      const bool noted = NoteInterrupt();
      if (noted || BreakPendingFromOutside(headless)) EndAtOnce(headless);
    }
  });
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// SIGINT stays blocked: the run is over, and one that comes now is for nobody.
InterruptWatch::~InterruptWatch() {
  thread_->stop.store(true);
  pthread_kill(thread_->thread.native_handle(), SIGINT);
  thread_->thread.join();
}

}  // namespace platform::headless
