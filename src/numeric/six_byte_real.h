// The program's number model: every fractional variable is stored as a six-byte real, while
// the arithmetic between two stores runs in 80-bit extended precision (Extended), rounding to
// nearest, ties to even.
//
// SixByteReal layout:
//   byte 0      exponent e, biased by 129; e = 0 means the value 0
//   bytes 1..4  fraction bits, least significant byte first
//   byte 5      bits 0..6: the most significant fraction bits; bit 7: the sign
// Value = (-1)^sign * 2^(e - 129) * 1.f, f the 39-bit fraction (a 40-bit significand with a
// hidden leading 1).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <source_location>

#include "numeric/extended.h"
#include "numeric/six_byte_rule.h"

static_assert(std::endian::native == std::endian::little && sizeof(double) == 8 &&
                  std::numeric_limits<double>::is_iec559,
              "six-byte reals are packed from little-endian IEEE doubles");

struct SixByteReal {
  std::uint8_t bytes[6];

  friend bool operator==(const SixByteReal&, const SixByteReal&) = default;
};

// The value a store into a SixByteReal keeps, as the double that is exactly it (every
// six-byte value is a double: 40 significand bits, exponents -128 to 126). The extended value
// keeps its 40 most significant significand bits, and one unit of the last kept bit is added
// when the first dropped bit is 1 (a carry out of the significand raises the exponent), so
// halfway cases round up in magnitude. Judged on the value before rounding: a magnitude below
// 2^-128 keeps 0; a magnitude of 2^127 - 2^86 or more, an infinity or a NaN ends the program
// with run-time error 205.
inline double SixByteValue(Extended value, const std::source_location& where = std::source_location::current()) {
#if MORVETH_X87_NUMERIC
  return numeric::x87::SixByteValue(value, where);
#else
  return numeric::portable::SixByteValue(value, where);
#endif
}

// A value kept by a store, held for arithmetic in the form that is cheapest there: the double
// that is exactly it where Extended is the x87's (which loads a double in one instruction),
// the Extended itself otherwise. Exact either way.
#if MORVETH_X87_NUMERIC
using KeptReal = double;
#else
using KeptReal = Extended;
#endif

// The value a store keeps, by the rule of SixByteValue, as a KeptReal.
inline KeptReal KeepSixByteValue(Extended value, const std::source_location& where = std::source_location::current()) {
#if MORVETH_X87_NUMERIC
  return numeric::x87::SixByteValue(value, where);
#else
  return numeric::portable::SixByteKept(value, where);
#endif
}

// The six bytes of a value kept by SixByteValue; exact.
inline SixByteReal PackSixByteReal(double kept) {
  using namespace numeric_detail;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(kept);
  std::uint64_t packed = 0;
  if ((bits & kDoubleMagnitude) != 0) {
    const std::uint64_t e = ((bits >> 52) & 0x7FF) - kDoubleBias + kSixByteBias;
    const std::uint64_t fraction = (bits >> 13) & ((std::uint64_t{1} << 39) - 1);
    packed = e | (fraction << 8) | ((bits >> 63) << 47);
  }
  // Written as 4 + 2 bytes and read back the same way, so a load right after a store is
  // forwarded from the store buffer.
  SixByteReal stored;
  const std::uint32_t low = static_cast<std::uint32_t>(packed);
  const std::uint16_t high = static_cast<std::uint16_t>(packed >> 32);
  std::memcpy(stored.bytes, &low, 4);
  std::memcpy(stored.bytes + 4, &high, 2);
  return stored;
}

// The value of six bytes, as a double; exact.
inline double UnpackSixByteReal(const SixByteReal& stored) {
  using namespace numeric_detail;
  std::uint32_t low;
  std::uint16_t high;
  std::memcpy(&low, stored.bytes, 4);
  std::memcpy(&high, stored.bytes + 4, 2);
  const std::uint64_t packed = low | (std::uint64_t{high} << 32);
  const std::uint64_t e = packed & 0xFF;
  if (e == 0) {
    return 0.0;
  }
  const std::uint64_t bits = ((packed >> 47) << 63) | ((e - kSixByteBias + kDoubleBias) << 52) |
                             (((packed >> 8) & ((std::uint64_t{1} << 39) - 1)) << 13);
  return std::bit_cast<double>(bits);
}

// Stores an extended value by the rule of SixByteValue.
inline SixByteReal StoreReal(Extended value, const std::source_location& where = std::source_location::current()) {
#if MORVETH_X87_NUMERIC
  return PackSixByteReal(SixByteValue(value, where));
#else
  // The kept significand's 39 fraction bits straight into the bytes.
  const numeric::ExtendedParts kept = numeric::portable::SixByteKept(value, where).Parts();
  std::uint64_t packed = 0;
  if (kept.significand != 0) {
    const std::uint64_t fraction = (kept.significand >> 24) & ((std::uint64_t{1} << 39) - 1);
    packed = static_cast<std::uint64_t>(kept.exponent + numeric_detail::kSixByteBias) | (fraction << 8) |
             (std::uint64_t{kept.negative} << 47);
  }
  SixByteReal stored;
  const std::uint32_t low = static_cast<std::uint32_t>(packed);
  const std::uint16_t high = static_cast<std::uint16_t>(packed >> 32);
  std::memcpy(stored.bytes, &low, 4);
  std::memcpy(stored.bytes + 4, &high, 2);
  return stored;
#endif
}

// Loads a stored value into extended precision: exact.
inline Extended LoadReal(const SixByteReal& stored) {
#if MORVETH_X87_NUMERIC
  return UnpackSixByteReal(stored);
#else
  std::uint32_t low;
  std::uint16_t high;
  std::memcpy(&low, stored.bytes, 4);
  std::memcpy(&high, stored.bytes + 4, 2);
  const std::uint64_t packed = low | (std::uint64_t{high} << 32);
  const int e = static_cast<int>(packed & 0xFF);
  if (e == 0) return Extended();
  return Extended::FromParts({(packed >> 47) != 0, e - numeric_detail::kSixByteBias,
                              numeric::kLeadingBit | (((packed >> 8) & ((std::uint64_t{1} << 39) - 1)) << 24)});
#endif
}

// x rounded to the nearest integer, ties to even, as a signed 32-bit value: the x87 conversion
// FISTP in its rounding mode, which the program leaves at round to nearest even. A value
// beyond the signed 32-bit range, or a NaN, gives the x87 "integer indefinite" -2147483648; no
// value of this program comes near it.
inline std::int32_t RoundToInteger(Extended x) {
#if MORVETH_X87_NUMERIC
  return numeric::x87::RoundToInteger(x);
#else
  return numeric::portable::RoundToInteger(x);
#endif
}

// K of DegreesToRadians: significand 8EFA351294E9D271h, exponent -6, about
// 0.0174532925199433000026 (two units of the last place above the extended value nearest to
// the decimal 0.0174532925199433).
inline constexpr Extended kDegreesToRadians = ExtendedConstant(0x8EFA351294E9D271, -6);

// d * K, stored.
SixByteReal DegreesToRadians(const SixByteReal& degrees);
// The cosine or sine, in extended precision, of the stored DegreesToRadians(d), stored.
SixByteReal CosDegrees(const SixByteReal& degrees);
SixByteReal SinDegrees(const SixByteReal& degrees);
