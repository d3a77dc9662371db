// SIGINT and SIGTERM in a windowed run. SIGINT is Ctrl-Break, as it is headless (the same
// handler and flag, platform/interrupt.h): the run ends with 255 at the program's next key read
// or screen write, and a key read that is waiting is woken for it. SIGTERM ends the process by
// that signal, as it ends a headless run, but from the window's thread, between two of its
// events, so a screenshot being saved is saved whole.
//
// Signal handlers cannot wake a condition variable or SDL's event wait, so both signals are
// blocked in every thread but one of their own, which waits for them and passes them on.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include <signal.h>

namespace platform::window {

class SignalWatch {
 public:
  // Blocks SIGINT and SIGTERM in this thread, and so in every thread started from it later;
  // make it before any other thread. `interrupt` is called on the first SIGINT, `terminate` on
  // the first SIGTERM, both from the watching thread.
  SignalWatch(std::function<void()> interrupt, std::function<void()> terminate);
  ~SignalWatch();  // stops watching; the signals are this thread's again
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Ends the process by SIGTERM, as its default action does.
  [[noreturn]] static void EndByTerminate();

 private:
  void Watch();

  std::function<void()> interrupt_, terminate_;
  sigset_t before_;
  std::atomic<bool> stop_{false};
  std::thread watcher_;
};

}  // namespace platform::window
