// The floating-point unit as the run-time start sets it: extended precision, round to nearest
// even, every exception masked. Only a build that computes on the x87 itself has anything to
// set; the portable extended arithmetic is integer arithmetic.
#pragma once

namespace platform {

// For the calling thread; the program's own thread calls it before anything is computed.
void StartFloatingPoint();

}  // namespace platform
