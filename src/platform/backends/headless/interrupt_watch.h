// For a headless run in a process of its own: SIGINT is the program's Ctrl-Break, taken at its
// next key read or screen write; a second Ctrl-Break while one is pending ends the run at once
// with exit code 255, after the exit snapshot, wherever the program is (reading a FIFO that
// never ends, or an endless device). SIGINT is watched on a thread of its own and blocked in the
// thread that makes the watch from then on.
#pragma once

#include <memory>

#include "platform/machine/backend.h"

namespace platform::headless {

class InterruptWatch {
 public:
  // `headless` is made by MakeHeadlessBackend and outlives the watch.
  explicit InterruptWatch(Backend& headless);
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  struct Thread;

 private:
  std::unique_ptr<Thread> thread_;
};

}  // namespace platform::headless
