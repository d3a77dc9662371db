#include "platform/backends/headless/interrupt_watch.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <system_error>

#include "platform/backends/headless/headless_backend.h"
#include "platform/host/process_signals.h"
#include "platform/machine/interrupt.h"

namespace platform::headless {

// A thread of POSIX's own rather than std::thread: this one never allocates, so it never
// makes itself a heap arena (a few system calls and fresh pages in every short run).
struct InterruptWatch::Thread {
  std::atomic<bool> stop{false};
  Backend* headless = nullptr;
  sigset_t interrupt;
  pthread_t id{};
};

namespace {

void* WatchForInterrupts(void* watched) {
  auto& thread = *static_cast<InterruptWatch::Thread*>(watched);
  for (;;) {
    int signal = 0;
    if (sigwait(&thread.interrupt, &signal) != 0) continue;
    if (thread.stop.load()) return nullptr;
    // Pending before this one: the program may take this one at once and make it pending.
    const bool pending = BreakPendingFromOutside(*thread.headless);
    if (NoteInterrupt() || pending) EndAtOnce(*thread.headless);
  }
}

}  // namespace

InterruptWatch::InterruptWatch(Backend& headless) : thread_(std::make_unique<Thread>()) {
  BreakPendingFromOutside(headless);  // a backend of the wrong kind is refused here, not on the thread
  thread_->headless = &headless;
  sigemptyset(&thread_->interrupt);
  sigaddset(&thread_->interrupt, SIGINT);
  pthread_sigmask(SIG_BLOCK, &thread_->interrupt, nullptr);
  // The watching thread never takes a terminating signal: they are this thread's, held while
  // it writes a file.
  sigset_t before;
  const sigset_t terminating = TerminatingSignals();
  pthread_sigmask(SIG_BLOCK, &terminating, &before);
  const int failed = pthread_create(&thread_->id, nullptr, WatchForInterrupts, thread_.get());
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (failed != 0) throw std::system_error(failed, std::generic_category());  // as std::thread reports it
}

// SIGINT stays blocked: the run is over, and one that comes now is for nobody.
InterruptWatch::~InterruptWatch() {
  thread_->stop.store(true);
  pthread_kill(thread_->id, SIGINT);
  pthread_join(thread_->id, nullptr);
}

}  // namespace platform::headless
