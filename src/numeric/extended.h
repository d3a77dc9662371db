// Extended: the type of every right-hand side between two stores, the x87's 80-bit extended
// format. It is SoftExtended, which gives the x87's results bit for bit on any processor; a
// build with MORVETH_PREFER_X87 (-DMORVETH_PORTABLE_NUMERIC=OFF) takes long double itself
// where that is the format and runs on the x87 unit.
#pragma once

#include <cstdint>

#include "numeric/soft_extended.h"
#include "numeric/x87_extended.h"

#if defined(__FAST_MATH__)
#error "MORVETH's reals need every step rounded as written: build without -ffast-math"
#endif

#if MORVETH_HAS_X87 && defined(MORVETH_PREFER_X87)
#define MORVETH_X87_NUMERIC 1
// Linux leaves the x87's precision control at 64 bits and the run-time start sets it again,
// so every long double operation rounds to 64 significand bits, and there is no fused
// multiply-add for x87 operands that a compiler could contract into.
using Extended = long double;
#else
#define MORVETH_X87_NUMERIC 0
using Extended = numeric::SoftExtended;
#endif

// The fields of an extended value, and the value of canonical fields.
inline numeric::ExtendedParts PartsOf(Extended x) {
#if MORVETH_X87_NUMERIC
  return numeric::x87::PartsOf(x);
#else
  return x.Parts();
#endif
}

inline Extended ExtendedFromParts(const numeric::ExtendedParts& parts) {
#if MORVETH_X87_NUMERIC
  return numeric::x87::FromParts(parts);
#else
  return Extended::FromParts(parts);
#endif
}

// A constant of the program held as an extended value: significand x 2^(exponent - 63), the
// significand with its leading bit set (a normal value).
consteval Extended ExtendedConstant(std::uint64_t significand, int exponent) {
  if ((significand >> 63) == 0) throw "ExtendedConstant: the significand needs its leading bit";
#if MORVETH_X87_NUMERIC
  long double value = static_cast<long double>(significand);  // exact: 64 bits
  for (int e = exponent - 63; e > 0; --e) value *= 2;
  for (int e = exponent - 63; e < 0; ++e) value /= 2;
  return value;
#else
  return Extended::FromParts({false, exponent, significand});
#endif
}
