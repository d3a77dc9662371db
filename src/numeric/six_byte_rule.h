// The store rule of six-byte reals, worked on each extended representation: the value a store
// keeps, as the double that is exactly it.
//
// The extended value keeps its 40 most significant significand bits, and one unit of the last
// kept bit is added when the first dropped bit is 1 (a carry out of the significand raises the
// exponent), so halfway cases round up in magnitude. Judged on the value before rounding: a
// magnitude below 2^-128 keeps 0, sign lost; a magnitude of 2^127 - 2^86 or more, an infinity
// or a NaN ends the program with run-time error 205.
#pragma once

#include <bit>
#include <cstdint>
#include <source_location>

#include "numeric/soft_extended.h"
#include "numeric/x87_extended.h"

namespace numeric_detail {

constexpr std::uint64_t kDoubleMagnitude = 0x7FFFFFFFFFFFFFFFull;
constexpr int kSixByteBias = 129;
constexpr int kDoubleBias = 1023;

[[noreturn]] void StoreOverflow(const std::source_location& where);

}  // namespace numeric_detail

namespace numeric::portable {

// On the significand itself: its top 40 bits, the 41st added in; the kept value as an
// extended value.
template <class U128>
constexpr BasicSoftExtended<U128> SixByteKept(const BasicSoftExtended<U128>& value, const std::source_location& where) {
  constexpr std::uint64_t kOverflowSignificand = 0xFFFFFFFFFF800000ull;  // 2^127 - 2^86 at exponent 126
  const ExtendedParts p = value.Parts();
  if (p.exponent < -128) return {};  // zero too
  if (p.exponent > 126 || (p.exponent == 126 && p.significand >= kOverflowSignificand)) [[unlikely]] {
    numeric_detail::StoreOverflow(where);  // also infinities and NaNs
  }
  const std::uint64_t kept = (p.significand >> 24) + ((p.significand >> 23) & 1);
  const std::uint64_t carry = kept >> 40;  // 2^40: the carry went out of the significand
  return BasicSoftExtended<U128>::FromParts({p.negative, p.exponent + static_cast<int>(carry), (kept >> carry) << 24});
}

// On the significand itself: its top 40 bits, the 41st added in.
template <class U128>
inline double SixByteValue(const BasicSoftExtended<U128>& value, const std::source_location& where) {
  using namespace numeric_detail;
  constexpr std::uint64_t kFirstDropped = std::uint64_t{1} << 23;
  constexpr std::uint64_t kOverflowSignificand = 0xFFFFFFFFFF800000ull;  // 2^127 - 2^86 at exponent 126
  const ExtendedParts p = value.Parts();
  if (p.exponent < -128) return 0.0;  // zero too
  if (p.exponent > 126 || (p.exponent == 126 && p.significand >= kOverflowSignificand)) [[unlikely]] {
    StoreOverflow(where);  // also infinities and NaNs
  }
  std::uint64_t kept = (p.significand >> 24) + ((p.significand & kFirstDropped) != 0);
  int exponent = p.exponent;
  if ((kept >> 40) != 0) {  // 2^40: the carry went out of the significand
    kept >>= 1;
    ++exponent;
  }
  const std::uint64_t fraction = kept & ((std::uint64_t{1} << 39) - 1);
  return std::bit_cast<double>((std::uint64_t{p.negative} << 63) | (std::uint64_t(exponent + kDoubleBias) << 52) |
                               (fraction << 13));
}

}  // namespace numeric::portable

#if MORVETH_HAS_X87
namespace numeric::x87 {

// Every six-byte value is exactly a double (40 significand bits, exponents -128 to 126), so
// here the rule is worked on the bits of a double: the extended value is first rounded to the
// nearest double d, by the x87 itself. Rounding is monotonic and every limit and halfway point
// of the rule is itself a double, so d lies on the same side of each of them as the value,
// except when d falls on one: then the sign of value - d (exact in extended) tells the side.
// A double's 52 fraction bits hold the 39 kept ones on top and 13 dropped ones below.
inline double SixByteValue(long double value, const std::source_location& where) {
  using namespace numeric_detail;
  constexpr std::uint64_t kDroppedBits = 0x1FFF;
  constexpr std::uint64_t kFirstDroppedBit = 0x1000;
  constexpr std::uint64_t kSmallestStored = std::uint64_t{1023 - 128} << 52;  // 2^-128
  constexpr std::uint64_t kOverflowLimit = 0x47DFFFFFFFFFF000ull;             // 2^127 - 2^86
  const double d = static_cast<double>(value);
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(d);
  const std::uint64_t magnitude = bits & kDoubleMagnitude;
  const auto atLeastD = [&] {  // |value| >= |d|
    const long double r = value - static_cast<long double>(d);
    return r == 0 || ((r < 0) == (d < 0));
  };
  if (magnitude <= kSmallestStored || magnitude >= kOverflowLimit || (magnitude & kDroppedBits) == kFirstDroppedBit)
      [[unlikely]] {
    if (magnitude < kSmallestStored || (magnitude == kSmallestStored && !atLeastD())) {
      return 0.0;  // the sign is lost
    }
    if (magnitude > kOverflowLimit || (magnitude == kOverflowLimit && atLeastD())) {
      StoreOverflow(where);  // also infinities and NaNs, whose magnitudes lie above
    }
    if ((magnitude & kDroppedBits) == kFirstDroppedBit && !atLeastD()) {
      return std::bit_cast<double>(bits & ~kDroppedBits);  // just below halfway
    }
  }
  return std::bit_cast<double>((bits + kFirstDroppedBit) & ~kDroppedBits);
}

}  // namespace numeric::x87
#endif
