#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>

#include "platform/host/process_signals.h"

namespace platform {

// A broken pipe or a full disk is a failed write here anyway. Standard output and error are
// made binary, so that their lines end as on every other system.
void ReportWriteFailuresInsteadOfSignals() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

HoldTerminatingSignals::HoldTerminatingSignals() {}

HoldTerminatingSignals::~HoldTerminatingSignals() {}

void EndBySignal(int signal) { std::_Exit(128 + signal); }

}  // namespace platform
