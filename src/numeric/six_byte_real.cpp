#include "numeric/six_byte_real.h"

#include "numeric/sine_cosine.h"
#include "platform/runtime/runtime_error.h"

namespace numeric_detail {

void StoreOverflow(const std::source_location& where) {
  platform::RunTimeError(platform::kFloatingPointOverflow, where);
}

}  // namespace numeric_detail

SixByteReal DegreesToRadians(const SixByteReal& degrees) {
  return StoreReal(LoadReal(degrees) * kDegreesToRadians);  // rounded to six bytes, as stored
}

// The extended cosine and sine are our own, the same on every processor and for both forms of
// Extended. For the angles of this program (0, 120 and 240 degrees) they are the x87's FCOS
// and FSIN results, so the stored values are CosDegrees(120) = -0.50000000000091 and
// SinDegrees(120) = 0.86602540378408 to 14 places.
SixByteReal CosDegrees(const SixByteReal& degrees) {
  return StoreReal(ExtendedFromParts(numeric::Cosine(PartsOf(LoadReal(DegreesToRadians(degrees))))));
}

SixByteReal SinDegrees(const SixByteReal& degrees) {
  return StoreReal(ExtendedFromParts(numeric::Sine(PartsOf(LoadReal(DegreesToRadians(degrees))))));
}
