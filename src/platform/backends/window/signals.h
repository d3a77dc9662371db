// Signals in a windowed run. SIGINT is Ctrl-Break, as it is headless: the run ends with 255 at
// the program's next key read or screen write, and a key read that is waiting is woken for it;
// a second one while a break is pending ends the process at once with 255. A terminating signal
// (SIGTERM, SIGHUP, SIGQUIT…: host/process_signals.h) ends the process by that signal as
// soon as no file is half written, whatever the window's thread is doing (the X server may be
// frozen, and the window's thread with it).
//
// Signal handlers cannot wake a condition variable or SDL's event wait, so the signals are
// blocked in every thread but one of their own, which waits for them and acts.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include <signal.h>
// On Windows: Ctrl-C and Ctrl-Break at the console, from its handler's thread (signals_windows.cpp).

namespace platform::window {

class SignalWatch {
 public:
  // Blocks the signals in this thread, and so in every thread started from it later; make it
  // before any other thread. `interrupt` is called on every SIGINT, from the watching thread,
  // and returns whether a Ctrl-Break was pending already.
  explicit SignalWatch(std::function<bool()> interrupt);
  ~SignalWatch();  // stops watching; the signals are this thread's again
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

 private:
  std::function<bool()> interrupt_;
#ifndef _WIN32
  void Watch();

  sigset_t watched_, before_;
  std::atomic<bool> stop_{false};
  std::thread watcher_;
#endif
};

}  // namespace platform::window
