/*
 * Turns SIGINT into a flag that is set in the signal handler, polled by the program and never
 * cleared here.
 */
#include "platform/interrupt.h"

#include <atomic>
#include <csignal>

namespace platform {

namespace {

std::atomic<bool> interrupted{false};
// A signal handler may touch an atomic only if it is lock-free.
static_assert(std::atomic<bool>::is_always_lock_free);

void OnInterrupt(int) { interrupted.store(true, std::memory_order_relaxed); }

}  // namespace

void ArmInterruptAsBreak() { std::signal(SIGINT, OnInterrupt); }
bool InterruptRequested() { return interrupted.load(std::memory_order_relaxed); }

}  // namespace platform
