#include "platform/host/resource_failures.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <system_error>

#include "platform/host/file_output.h"
#include "platform/machine/exit_codes.h"

namespace platform {

namespace {

const char* programName = "morveth";

// No allocation: there may be no memory left for one.
[[noreturn]] void EndWithLine(const char* what, const char* reason) {
  const HoldFileWrites hold;  // a file being written is finished first
  const char* parts[] = {programName, ": ", what, reason ? ": " : "", reason ? reason : "", "\n"};
  for (const char* part : parts) std::fputs(part, stderr);  // unbuffered: nothing to allocate
  std::fflush(stderr);
  std::_Exit(kExitNoResources);
}

[[noreturn]] void OnTerminate() {
  if (const std::exception_ptr failure = std::current_exception()) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
      EndWithLine("out of memory", nullptr);
    } catch (const std::system_error& e) {
      // std::thread's failure to start one (EAGAIN: no thread or no memory for its stack).
      if (e.code() == std::errc::resource_unavailable_try_again || e.code() == std::errc::not_enough_memory) {
        EndWithLine("cannot start a thread", std::strerror(e.code().value()));
      }
    } catch (...) {}
  }
  std::abort();
}

}  // namespace

void ReportResourceFailures(const char* program) {
  programName = program;
  std::set_terminate(OnTerminate);
}

void EndForWantOfMemory(const char* program) {
  programName = program;
  EndWithLine("out of memory", nullptr);
}

}  // namespace platform
