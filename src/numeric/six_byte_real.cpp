#include "numeric/six_byte_real.h"

#include <cmath>

#include "platform/runtime_error.h"

namespace numeric_detail {

void StoreOverflow(const std::source_location& where) {
  platform::RunTimeError(platform::kFloatingPointOverflow, where);
}

}  // namespace numeric_detail

SixByteReal DegreesToRadians(const SixByteReal& degrees) {
  return StoreReal(LoadReal(degrees) * kDegreesToRadians);
}

// The cosine and sine in extended precision are the C library's cosl and sinl (glibc's
// software implementation for the 80-bit format), rather than the x87 FCOS and FSIN
// instructions: both give the same extended results for the angles of this program (0, 120
// and 240 degrees, checked by the tests), and so the same stored values, CosDegrees(120) =
// -0.50000000000091 and SinDegrees(120) = 0.86602540378408 to 14 places; the library's are
// the same on every processor, while FSIN and FCOS are microcode whose last bits have differed
// between processor makers.
SixByteReal CosDegrees(const SixByteReal& degrees) {
  return StoreReal(cosl(LoadReal(DegreesToRadians(degrees))));
}

SixByteReal SinDegrees(const SixByteReal& degrees) {
  return StoreReal(sinl(LoadReal(DegreesToRadians(degrees))));
}
