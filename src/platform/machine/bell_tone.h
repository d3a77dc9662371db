// The PC's beep, as every backend that can sound it plays it.
#pragma once

namespace platform {

// The BIOS's beep: the timer divisor 1331 on the 1.19 MHz clock, about 896 Hz, for a quarter
// of a second.
constexpr double kBellFrequency = 1193182.0 / 1331.0;
constexpr int kBellDurationMs = 250;

}  // namespace platform
