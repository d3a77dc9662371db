// Work shared by threads, each on a core of its own.
#pragma once

#include <functional>

namespace qortool {

// The cores this process may run on (fewer than the machine's under taskset or in a container).
unsigned UsableCores();

// Runs `work` on `threads` threads at once, the calling one among them, and returns when all are
// done. While there are no more threads than usable cores, each runs on a core of its own. A
// thread that cannot be started (a limit on processes, say) is done without; `work` must share
// out what there is to do among the threads that come, so the result does not depend on their
// number. Returns the number of threads that ran, at least 1.
unsigned RunOnCores(unsigned threads, const std::function<void()>& work);

}  // namespace qortool
