#include "platform/window/signals.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/interrupt.h"

namespace platform::window {

namespace {

std::atomic<bool> terminateRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void OnTerminate(int) { terminateRequested.store(true); }

sigset_t BothSignals() {
  sigset_t both;
  sigemptyset(&both);
  sigaddset(&both, SIGINT);
  sigaddset(&both, SIGTERM);
  return both;
}

}  // namespace

SignalWatch::SignalWatch(std::function<void()> interrupt, std::function<void()> terminate)
    : interrupt_(std::move(interrupt)), terminate_(std::move(terminate)) {
  const sigset_t both = BothSignals();
  pthread_sigmask(SIG_BLOCK, &both, &before_);
  ArmInterruptAsBreak();
  struct sigaction action {};
  action.sa_handler = OnTerminate;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  watcher_ = std::thread([this] { Watch(); });
}

SignalWatch::~SignalWatch() {
  stop_.store(true);
  // Either signal ends the watcher's wait, and it sees stop_ first. SIGTERM, whose flag is ours
  // to clear; SIGINT's would stay set for the rest of the process.
  pthread_kill(watcher_.native_handle(), SIGTERM);
  watcher_.join();
  signal(SIGTERM, SIG_DFL);
  terminateRequested.store(false);
  pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

void SignalWatch::Watch() {
  sigset_t open;
  pthread_sigmask(SIG_SETMASK, nullptr, &open);
  sigdelset(&open, SIGINT);
  sigdelset(&open, SIGTERM);
  bool interrupted = false, terminated = false;
  for (;;) {
    // Both signals are blocked between the tests and the wait, so none is missed.
    while (!stop_.load() && interrupted == InterruptRequested() && terminated == terminateRequested.load()) {
      sigsuspend(&open);
    }
    if (stop_.load()) return;
    if (!interrupted && InterruptRequested()) {
      interrupted = true;
      interrupt_();
    }
    if (!terminated && terminateRequested.load()) {
      terminated = true;
      terminate_();
    }
  }
}

void SignalWatch::EndByTerminate() {
  std::fflush(stdout);
  std::fflush(stderr);
  signal(SIGTERM, SIG_DFL);
  const sigset_t term = [] {
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGTERM);
    return s;
  }();
  pthread_sigmask(SIG_UNBLOCK, &term, nullptr);
  raise(SIGTERM);
  _exit(128 + SIGTERM);  // not reached
}

}  // namespace platform::window
