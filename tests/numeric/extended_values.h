// Extended values for the numeric tests, written the same way for both forms of Extended, and
// readable failure messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <ostream>

#include "numeric/six_byte_real.h"

namespace numeric {

inline std::ostream& operator<<(std::ostream& out, const ExtendedParts& p) {
  const auto flags = out.flags();
  out << (p.negative ? "-" : "+") << "0x" << std::hex << p.significand << std::dec << " e" << p.exponent;
  out.flags(flags);
  return out;
}

template <class U128>
void PrintTo(const BasicSoftExtended<U128>& x, std::ostream* out) {
  *out << x.Parts();
}

}  // namespace numeric

namespace test {

constexpr std::uint64_t kAllOnes = ~std::uint64_t{0};

// sign x significand x 2^(exponent - 63), as canonical parts.
inline Extended ExtendedOf(bool negative, int exponent, std::uint64_t significand) {
  return ExtendedFromParts({negative, exponent, significand});
}
inline Extended Pow2(int n) { return ExtendedOf(false, n, numeric::kLeadingBit); }
inline Extended Infinity(bool negative = false) {
  return ExtendedOf(negative, numeric::kExtendedSpecialExponent, numeric::kLeadingBit);
}
inline Extended QuietNaN() {
  return ExtendedOf(false, numeric::kExtendedSpecialExponent, numeric::kLeadingBit | numeric::kQuietBit);
}
// x, through reads the compiler cannot see through: the arithmetic on it runs at run time.
template <class T>
T Opaque(const T& x) {
  T copy;
  const volatile unsigned char* from = reinterpret_cast<const volatile unsigned char*>(&x);
  unsigned char* to = reinterpret_cast<unsigned char*>(&copy);
  for (std::size_t i = 0; i < sizeof(T); ++i) to[i] = from[i];
  return copy;
}

inline Extended Abs(Extended x) { return x < 0 ? -x : x; }
inline bool SignBit(Extended x) { return PartsOf(x).negative; }

}  // namespace test
