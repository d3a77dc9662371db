/*
 * Holds one process-wide flag, never cleared, that any thread may set or read.
 */
#include "platform/machine/interrupt.h"

#include <atomic>

namespace platform {

namespace {

std::atomic<bool> interrupted{false};

}  // namespace

// Set and tested in one atomic step, so only the first caller gets false.
bool NoteInterrupt() { return interrupted.exchange(true); }
bool InterruptRequested() { return interrupted.load(); }

}  // namespace platform
