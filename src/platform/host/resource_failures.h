// A thread the system does not give, or memory it does not give, ends the process with one line
// on stderr and kExitNoResources, from whatever thread it happens on, instead of an abort.
#pragma once

namespace platform {

// Installs the handler for exceptions nobody catches: std::bad_alloc and a thread that could not
// be started are reported as "PROGRAM: out of memory" or "PROGRAM: cannot start a thread:
// REASON"; anything else aborts as before. `program` must outlive the process.
void ReportResourceFailures(const char* program);

// The one line for a memory failure, and the exit code, for a caller that catches it itself.
[[noreturn]] void EndForWantOfMemory(const char* program);

}  // namespace platform
