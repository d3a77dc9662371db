// The x87's own extended arithmetic, where the compiler's long double is that format and runs
// on the x87 unit (x86 and x86-64 with GCC or Clang): the integer conversion FISTP, and the
// fields of a long double.
#pragma once

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__)) && \
    __LDBL_MANT_DIG__ == 64 && __LDBL_MAX_EXP__ == 16384
#define MORVETH_HAS_X87 1
#else
#define MORVETH_HAS_X87 0
#endif

#if MORVETH_HAS_X87

#include <bit>
#include <cstdint>
#include <cstring>

#include "numeric/soft_extended.h"

namespace numeric::x87 {

// x rounded to the nearest integer, ties to even, as a signed 32-bit value: FISTP in the
// rounding mode the program leaves, round to nearest even. Beyond the signed 32-bit range, or
// a NaN, it gives the "integer indefinite" -2^31.
inline std::int32_t RoundToInteger(long double x) {
  std::int32_t result;
  asm("fistpl %0" : "=m"(result) : "t"(x) : "st");
  return result;
}

// The fields of a long double in the form of ExtendedParts (denormals normalised; the
// encodings the x87 itself refuses as operands, unnormals and pseudo-infinities, read as NaNs).
inline ExtendedParts PartsOf(long double x) {
  std::uint64_t significand;
  std::uint16_t signExponent;
  std::memcpy(&significand, &x, 8);
  std::memcpy(&signExponent, reinterpret_cast<const unsigned char*>(&x) + 8, 2);
  const bool negative = (signExponent >> 15) != 0;
  const int biased = signExponent & 0x7FFF;
  if (biased == 0x7FFF || (biased != 0 && (significand & kLeadingBit) == 0)) {
    if (biased != 0x7FFF || (significand & kLeadingBit) == 0) significand = kLeadingBit | kQuietBit;
    return {negative, kExtendedSpecialExponent, significand};
  }
  if (biased == 0) {
    if (significand == 0) return {negative, kExtendedZeroExponent, 0};
    const int zeros = std::countl_zero(significand);
    return {negative, kExtendedMinNormalExponent - zeros, significand << zeros};
  }
  return {negative, biased - 16383, significand};
}

inline long double FromParts(const ExtendedParts& p) {
  std::uint64_t significand = p.significand;
  int biased = 0;
  if (p.exponent == kExtendedSpecialExponent) {
    biased = 0x7FFF;
  } else if (p.exponent >= kExtendedMinNormalExponent) {
    biased = p.exponent + 16383;
  } else if (significand != 0) {
    significand >>= kExtendedMinNormalExponent - p.exponent;  // a denormal: exact on its grid
  }
  const std::uint16_t signExponent = static_cast<std::uint16_t>(biased | (p.negative ? 0x8000 : 0));
  long double x = 0;
  std::memcpy(&x, &significand, 8);
  std::memcpy(reinterpret_cast<unsigned char*>(&x) + 8, &signExponent, 2);
  return x;
}

}  // namespace numeric::x87

#endif
