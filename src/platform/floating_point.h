// The floating-point unit as the run-time start sets it: extended precision, round to nearest
// even, every exception masked.
#pragma once

namespace platform {

// For the calling thread; the program's own thread calls it before anything is computed.
void StartFloatingPoint();

}  // namespace platform
