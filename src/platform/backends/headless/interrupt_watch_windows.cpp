// Windows: Ctrl-C and Ctrl-Break at the console come to a handler that the system runs on a
// thread of its own, as the POSIX side's watching thread takes SIGINT.
#include <windows.h>

#include <atomic>

#include "platform/backends/headless/headless_backend.h"
#include "platform/backends/headless/interrupt_watch.h"
#include "platform/machine/interrupt.h"

namespace platform::headless {

namespace {

std::atomic<Backend*> watched{nullptr};

BOOL WINAPI OnConsoleBreak(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  Backend* headless = watched.load();
  if (headless == nullptr) return TRUE;  // the run is over: one that comes now is for nobody
  const bool noted = NoteInterrupt();
  if (noted || BreakPendingFromOutside(*headless)) EndAtOnce(*headless);
  return TRUE;
}

}  // namespace

struct InterruptWatch::Thread {};

InterruptWatch::InterruptWatch(Backend& headless) {
  BreakPendingFromOutside(headless);  // a backend of the wrong kind is refused here
  watched.store(&headless);
  SetConsoleCtrlHandler(OnConsoleBreak, TRUE);
}

InterruptWatch::~InterruptWatch() { watched.store(nullptr); }

}  // namespace platform::headless
