// Windows: Ctrl-C and Ctrl-Break at the console are Ctrl-Break, taken on the thread the system
// runs the console's handler on; a second one while a break is pending ends the process at once.
#include <windows.h>

#include <atomic>
#include <cstdlib>

#include "platform/backends/window/signals.h"
#include "platform/host/file_output.h"
#include "platform/machine/exit_codes.h"
#include "platform/machine/interrupt.h"

namespace platform::window {

namespace {

std::atomic<SignalWatch*> watching{nullptr};
std::function<bool()>* interruptOf = nullptr;

BOOL WINAPI OnConsoleBreak(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (watching.load() == nullptr) return TRUE;
  NoteInterrupt();
  if ((*interruptOf)()) {
    const HoldFileWrites hold;  // a screenshot being saved is saved whole
    std::_Exit(kExitBreak);
  }
  return TRUE;
}

}  // namespace

SignalWatch::SignalWatch(std::function<bool()> interrupt) : interrupt_(std::move(interrupt)) {
  interruptOf = &interrupt_;
  watching.store(this);
  SetConsoleCtrlHandler(OnConsoleBreak, TRUE);
}

SignalWatch::~SignalWatch() {
  watching.store(nullptr);
  SetConsoleCtrlHandler(OnConsoleBreak, FALSE);
}

}  // namespace platform::window
