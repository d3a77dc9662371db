#include "platform/machine/floating_point.h"

#include <cfenv>

namespace platform {

void StartFloatingPoint() {
#if (defined(__i386__) || defined(__x86_64__)) && defined(MORVETH_PREFER_X87)
  std::fesetround(FE_TONEAREST);
  // Precision control 11 (64-bit significands), rounding 00 (nearest), exceptions masked.
  const unsigned short kExtendedNearest = 0x037F;
  __asm__ volatile("fldcw %0" : : "m"(kExtendedNearest));
#endif
}

}  // namespace platform
