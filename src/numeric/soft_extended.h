// The x87's 80-bit extended format in portable C++: a 64-bit significand with an explicit
// leading bit, exponents from -16382 to 16383 with gradual underflow below, infinities and
// NaNs; add, subtract and multiply rounded to nearest, ties to even, exactly as the x87 does
// them in its round-to-nearest, 64-bit precision setting with every exception masked.
//
// A value is kept unpacked: sign, exponent as a full int and the significand. Denormals are
// kept normalised too (their exponent runs on below -16382 to -16445); every result is
// rounded to the denormal grid, so they hold exactly the values the 80-bit format can.
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "numeric/uint128.h"

namespace numeric {

inline constexpr int kExtendedMaxExponent = 16383;  // the largest finite values lie below 2^16384
inline constexpr int kExtendedMinNormalExponent = -16382;
inline constexpr int kExtendedMinExponent = -16445;     // the smallest denormal, 2^-16445
inline constexpr int kExtendedSpecialExponent = 16384;  // infinities and NaNs
inline constexpr int kExtendedZeroExponent = -32768;  // below every other: magnitudes order by (exponent, significand)
inline constexpr std::uint64_t kLeadingBit = std::uint64_t{1} << 63;
inline constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;

// The fields of an extended value: value = (-1)^negative x significand x 2^(exponent - 63).
// Zero has significand 0 and kExtendedZeroExponent; an infinity kExtendedSpecialExponent and
// the significand kLeadingBit; a NaN kExtendedSpecialExponent and any other significand with
// the leading bit. Every other value has the leading bit set and an exponent from
// kExtendedMinExponent to kExtendedMaxExponent.
struct ExtendedParts {
  bool negative = false;
  std::int32_t exponent = kExtendedZeroExponent;
  std::uint64_t significand = 0;

  friend constexpr bool operator==(const ExtendedParts&, const ExtendedParts&) = default;
};

template <class U128>
class BasicSoftExtended {
 public:
  constexpr BasicSoftExtended() = default;  // +0

  // Exact.
  template <std::integral T>
  constexpr BasicSoftExtended(T value) {  // implicit, as the built-in conversions are
    if (value == 0) return;
    std::uint64_t magnitude = static_cast<std::uint64_t>(value);
    if constexpr (std::is_signed_v<T>) {
      if (value < 0) {
        negative_ = true;
        magnitude = 0 - magnitude;
      }
    }
    const int zeros = std::countl_zero(magnitude);
    significand_ = magnitude << zeros;
    exponent_ = 63 - zeros;
  }

  // Exact, for every double; a NaN stays a NaN, made quiet.
  constexpr BasicSoftExtended(double value) {  // implicit too
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    negative_ = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0x7FF) [[unlikely]] {
      exponent_ = kExtendedSpecialExponent;
      significand_ = kLeadingBit | (fraction == 0 ? 0 : kQuietBit | (fraction << 11));
    } else if (biased != 0) [[likely]] {
      exponent_ = biased - 1023;
      significand_ = kLeadingBit | (fraction << 11);
    } else if (fraction != 0) {  // a denormal double: fraction x 2^-1074
      const int zeros = std::countl_zero(fraction);
      exponent_ = -1011 - zeros;
      significand_ = fraction << zeros;
    }
  }

  // A long double is not necessarily this format: say which value is meant.
  BasicSoftExtended(long double) = delete;

  // The parts must be canonical, as ExtendedParts describes.
  static constexpr BasicSoftExtended FromParts(const ExtendedParts& parts) {
    BasicSoftExtended r;
    r.negative_ = parts.negative;
    r.exponent_ = parts.exponent;
    r.significand_ = parts.significand;
    return r;
  }
  constexpr ExtendedParts Parts() const { return {negative_, exponent_, significand_}; }

  // Rounded to nearest, ties to even.
  explicit constexpr operator double() const;

  constexpr bool IsZero() const { return significand_ == 0; }
  constexpr bool IsNaN() const { return exponent_ == kExtendedSpecialExponent && significand_ != kLeadingBit; }
  constexpr bool IsInfinity() const { return exponent_ == kExtendedSpecialExponent && significand_ == kLeadingBit; }

  friend constexpr BasicSoftExtended operator-(BasicSoftExtended a) {
    a.negative_ = !a.negative_;
    return a;
  }
  friend constexpr BasicSoftExtended operator+(const BasicSoftExtended& a, const BasicSoftExtended& b) {
    return Sum(a, b, false);
  }
  friend constexpr BasicSoftExtended operator-(const BasicSoftExtended& a, const BasicSoftExtended& b) {
    return Sum(a, b, true);
  }
  friend constexpr BasicSoftExtended operator*(const BasicSoftExtended& a, const BasicSoftExtended& b) {
    const bool negative = a.negative_ != b.negative_;
    if (a.IsFiniteNonzero() && b.IsFiniteNonzero()) [[likely]] {
      const U128 product = FullProduct<U128>(a.significand_, b.significand_);  // from 2^126 to below 2^128
      const std::uint64_t high = HighHalf(product), low = LowHalf(product);
      // One place up when bit 127 is clear, without a branch: either is as likely.
      const int up = static_cast<int>(1 - (high >> 63));
      return Round(negative, a.exponent_ + b.exponent_ + 1 - up,
                   (high << up) | ((low >> 63) & static_cast<std::uint64_t>(up)), low << up);
    }
    if (a.IsNaN() || b.IsNaN()) return PropagateNaN(a, b);
    if (a.IsInfinity() || b.IsInfinity()) {
      return a.IsZero() || b.IsZero() ? Indefinite() : Infinity(negative);
    }
    return Zero(negative);
  }

  // Exact; every comparison with a NaN is false, and -0 equals +0.
  friend constexpr bool operator==(const BasicSoftExtended& a, const BasicSoftExtended& b) {
    if (a.IsNaN() || b.IsNaN()) return false;
    if (a.IsZero() && b.IsZero()) return true;
    return a.negative_ == b.negative_ && a.exponent_ == b.exponent_ && a.significand_ == b.significand_;
  }
  friend constexpr bool operator<(const BasicSoftExtended& a, const BasicSoftExtended& b) {
    if (a.IsNaN() || b.IsNaN() || (a.IsZero() && b.IsZero())) return false;
    if (a.negative_ != b.negative_) return a.negative_;
    return a.negative_ ? MagnitudeLess(b, a) : MagnitudeLess(a, b);
  }
  friend constexpr bool operator>(const BasicSoftExtended& a, const BasicSoftExtended& b) { return b < a; }
  friend constexpr bool operator<=(const BasicSoftExtended& a, const BasicSoftExtended& b) { return a < b || a == b; }
  friend constexpr bool operator>=(const BasicSoftExtended& a, const BasicSoftExtended& b) { return b <= a; }

 private:
  constexpr bool IsFiniteNonzero() const {
    return static_cast<std::uint32_t>(exponent_ - kExtendedMinExponent) <=
           static_cast<std::uint32_t>(kExtendedMaxExponent - kExtendedMinExponent);
  }
  static constexpr bool MagnitudeLess(const BasicSoftExtended& a, const BasicSoftExtended& b) {
    return a.exponent_ < b.exponent_ || (a.exponent_ == b.exponent_ && a.significand_ < b.significand_);
  }

  static constexpr BasicSoftExtended Make(bool negative, int exponent, std::uint64_t significand) {
    return FromParts({negative, exponent, significand});
  }
  static constexpr BasicSoftExtended Zero(bool negative) { return Make(negative, kExtendedZeroExponent, 0); }
  static constexpr BasicSoftExtended Infinity(bool negative) {
    return Make(negative, kExtendedSpecialExponent, kLeadingBit);
  }
  // The x87's answer to an invalid operation (infinity minus infinity, zero times infinity).
  static constexpr BasicSoftExtended Indefinite() {
    return Make(true, kExtendedSpecialExponent, kLeadingBit | kQuietBit);
  }
  // The x87's rule: the NaN operand, made quiet; of two, a quiet one before a signalling one,
  // then the one with the larger significand.
  static constexpr BasicSoftExtended PropagateNaN(BasicSoftExtended a, const BasicSoftExtended& b) {
    if (!a.IsNaN()) {
      a = b;
    } else if (b.IsNaN()) {
      const bool aQuiet = (a.significand_ & kQuietBit) != 0, bQuiet = (b.significand_ & kQuietBit) != 0;
      if (aQuiet != bQuiet ? bQuiet : b.significand_ > a.significand_) a = b;
    }
    a.significand_ |= kQuietBit;
    return a;
  }

  // a + b, or a - b when `subtract`.
  static constexpr BasicSoftExtended Sum(BasicSoftExtended a, const BasicSoftExtended& operand, bool subtract) {
    BasicSoftExtended b = operand;
    b.negative_ = b.negative_ != subtract;
    if (a.IsFiniteNonzero() && b.IsFiniteNonzero()) [[likely]] {
      // The larger magnitude first, chosen without a branch: either is as likely.
      const bool swap = MagnitudeLess(a, b);
      const BasicSoftExtended larger = swap ? b : a;
      b = swap ? a : b;
      a = larger;
      // The smaller significand aligned to the larger one, the bits shifted out in a second
      // word; what goes beyond that word counts only as a 1 in its lowest bit.
      const int gap = a.exponent_ - b.exponent_;
      std::uint64_t aligned = 0, extra = 1;
      if (gap < 64) {
        aligned = b.significand_ >> gap;
        extra = (b.significand_ << (63 - gap)) << 1;
      } else if (gap < 128) {
        extra = (b.significand_ >> (gap - 64)) | (((b.significand_ << (127 - gap)) << 1) != 0);
      }
      std::uint64_t high = a.significand_ + aligned;
      if (a.negative_ == b.negative_) {
        if (high >= a.significand_) return Round(a.negative_, a.exponent_, high, extra);
        // Carried into a 65th bit: one place down, the bit that leaves kept in the extra word.
        return Round(a.negative_, a.exponent_ + 1, kLeadingBit | (high >> 1),
                     (high << 63) | (extra >> 1) | (extra & 1));
      }
      // The difference of (a, 0) and (aligned, extra), at least half of a's significand unless
      // the gap is 0 or 1, when it is exact in the two words.
      high = a.significand_ - aligned - (extra != 0);
      std::uint64_t low = 0 - extra;
      if ((high >> 62) != 0) {  // at most one place down, taken without a branch
        const int up = static_cast<int>(1 - (high >> 63));
        return Round(a.negative_, a.exponent_ - up, (high << up) | ((low >> 63) & static_cast<std::uint64_t>(up)),
                     low << up);
      }
      if (high == 0 && low == 0) return Zero(false);
      const int zeros = high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(low);
      if (zeros < 64) {
        high = (high << zeros) | ((low >> 1) >> (63 - zeros));
        low <<= zeros;
      } else {
        high = low << (zeros - 64);
        low = 0;
      }
      return Round(a.negative_, a.exponent_ - zeros, high, low);
    }
    if (a.IsNaN() || b.IsNaN()) return PropagateNaN(a, operand);  // a NaN keeps its sign
    if (a.IsInfinity()) return b.IsInfinity() && a.negative_ != b.negative_ ? Indefinite() : a;
    if (b.IsInfinity()) return b;
    if (a.IsZero()) return b.IsZero() ? Zero(a.negative_ && b.negative_) : b;
    return a;
  }

  // The value significand.extra x 2^(exponent - 63), the significand's leading bit set,
  // rounded into the format: the extra word holds the bits below the significand.
  static constexpr BasicSoftExtended Round(bool negative, int exponent, std::uint64_t significand,
                                           std::uint64_t extra) {
    if (exponent >= kExtendedMinNormalExponent && exponent <= kExtendedMaxExponent) [[likely]] {
      significand += (extra >> 63) & ((extra << 1) != 0 || (significand & 1) != 0);
      if (significand == 0) [[unlikely]] {  // carried out of the significand
        significand = kLeadingBit;
        if (++exponent > kExtendedMaxExponent) return Infinity(negative);
      }
      return Make(negative, exponent, significand);
    }
    return RoundOutOfRange(negative, exponent, FromHalves<U128>(significand, extra));
  }

  // Beyond the largest finite value, or below the normal range, where the bits under 2^-16445
  // go; m holds the significand and the extra word.
  static constexpr BasicSoftExtended RoundOutOfRange(bool negative, int exponent, U128 m) {
    if (exponent > kExtendedMaxExponent) return Infinity(negative);
    const int dropped = 64 + (kExtendedMinNormalExponent - exponent);  // 65 or more
    if (dropped > 128) return Zero(negative);                          // below half the smallest denormal
    std::uint64_t kept = 0;
    bool half = true;
    bool below = (m << 1) != FromHalves<U128>(0, 0);
    if (dropped < 128) {
      kept = LowHalf(m >> dropped);
      half = (LowHalf(m >> (dropped - 1)) & 1) != 0;
      below = (m << (129 - dropped)) != FromHalves<U128>(0, 0);
    }
    kept += half && (below || (kept & 1) != 0);
    if (kept == 0) return Zero(negative);
    const int zeros = std::countl_zero(kept);
    return Make(negative, kExtendedMinNormalExponent - zeros, kept << zeros);
  }

  bool negative_ = false;
  std::int32_t exponent_ = kExtendedZeroExponent;
  std::uint64_t significand_ = 0;
};

template <class U128>
constexpr BasicSoftExtended<U128>::operator double() const {
  const std::uint64_t sign = std::uint64_t{negative_} << 63;
  if (IsZero()) return std::bit_cast<double>(sign);
  if (exponent_ == kExtendedSpecialExponent) {  // a NaN keeps its top bits and is made quiet
    const std::uint64_t quiet = IsNaN() ? std::uint64_t{1} << 51 : 0;
    return std::bit_cast<double>(sign | (std::uint64_t{0x7FF} << 52) | quiet | ((significand_ << 1) >> 12));
  }
  constexpr std::uint64_t kInfinityBits = std::uint64_t{0x7FF} << 52;
  if (exponent_ > 1023) return std::bit_cast<double>(sign | kInfinityBits);
  // The number of low significand bits that go: 11, more for a double denormal.
  const int dropped = exponent_ >= -1022 ? 11 : 11 + (-1022 - exponent_);
  if (dropped > 64) return std::bit_cast<double>(sign);
  const std::uint64_t kept = dropped == 64 ? 0 : significand_ >> dropped;
  const std::uint64_t rest = dropped == 64 ? significand_ : significand_ << (64 - dropped);
  const std::uint64_t rounded = kept + ((rest >> 63) & ((rest << 1) != 0 || (kept & 1) != 0));
  if (dropped > 11) return std::bit_cast<double>(sign | rounded);  // a denormal, or the smallest normal
  // The leading bit lands on the exponent field's lowest bit: adding the biased exponent less
  // one carries correctly when rounding reached the next power of two.
  const std::uint64_t bits = (std::uint64_t(exponent_ + 1022) << 52) + rounded;
  return std::bit_cast<double>(sign | (bits >= kInfinityBits ? kInfinityBits : bits));
}

using SoftExtended = BasicSoftExtended<DefaultUint128>;

namespace portable {

// x rounded to the nearest integer, ties to even, as a signed 32-bit value; beyond that range,
// an infinity or a NaN, the x87's "integer indefinite" -2^31.
template <class U128>
constexpr std::int32_t RoundToInteger(const BasicSoftExtended<U128>& x) {
  constexpr std::int32_t kIndefinite = INT32_MIN;
  const ExtendedParts p = x.Parts();
  if (p.exponent < -1) return 0;  // below a half, and zero
  if (p.exponent > 31) return kIndefinite;
  std::uint64_t rounded = p.significand != kLeadingBit;  // from a half up to 1: 0 or 1
  if (p.exponent >= 0) {
    // The integer part and the fraction's bits.
    const int fractionBits = 63 - p.exponent;
    const std::uint64_t whole = p.significand >> fractionBits;
    const std::uint64_t fraction = p.significand << (64 - fractionBits);
    rounded = whole + ((fraction >> 63) & ((fraction << 1) != 0 || (whole & 1) != 0));
  }
  if (rounded > (p.negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1)) return kIndefinite;
  return static_cast<std::int32_t>(p.negative ? 0 - rounded : rounded);
}

}  // namespace portable
}  // namespace numeric
