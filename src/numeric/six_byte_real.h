// The program's number model: every fractional variable is stored as a six-byte real, while
// the arithmetic between two stores runs in 80-bit extended precision.
//
// Extended precision is the x87 80-bit format (64-bit significand, 15-bit exponent), rounding
// to nearest, ties to even. On x86-64 with GCC `long double` is exactly that format and its
// arithmetic runs on the x87 unit, whose precision control Linux leaves at 64 bits: every
// `long double` operation of this program rounds to 64 significand bits, and there is no fused
// multiply-add for x87 operands that a compiler could contract into. Any other platform fails
// the build below instead of silently drawing other pixels.
//
// SixByteReal layout:
//   byte 0      exponent e, biased by 129; e = 0 means the value 0
//   bytes 1..4  fraction bits, least significant byte first
//   byte 5      bits 0..6: the most significant fraction bits; bit 7: the sign
// Value = (-1)^sign * 2^(e - 129) * 1.f, f the 39-bit fraction (a 40-bit significand with a
// hidden leading 1).
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <source_location>

static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384 &&
                  std::numeric_limits<long double>::radix == 2,
              "MORVETH needs long double to be the x87 80-bit extended format (x86 or x86-64 "
              "with GCC or Clang); the pictures' six-byte real arithmetic depends on it");

// An extended value: the type of every right-hand side between two stores.
using Extended = long double;

struct SixByteReal {
  std::uint8_t bytes[6];

  friend bool operator==(const SixByteReal&, const SixByteReal&) = default;
};

namespace numeric_detail {

// The fields of an x87 extended value, as it lies in memory on a little-endian machine.
struct ExtendedBits {
  std::uint64_t significand;  // the leading bit is explicit (bit 63)
  std::uint16_t signExponent;  // bit 15 the sign, bits 0..14 the exponent biased by 16383
};

inline ExtendedBits BitsOf(Extended value) {
  ExtendedBits bits;
  std::memcpy(&bits.significand, &value, 8);
  std::memcpy(&bits.signExponent, reinterpret_cast<const unsigned char*>(&value) + 8, 2);
  return bits;
}

inline Extended ExtendedFromBits(std::uint64_t significand, std::uint16_t signExponent) {
  Extended value{};  // zero the padding bytes too
  std::memcpy(&value, &significand, 8);
  std::memcpy(reinterpret_cast<unsigned char*>(&value) + 8, &signExponent, 2);
  return value;
}

constexpr int kExtendedBias = 16383;
constexpr int kSixByteBias = 129;
// The smallest magnitude that is stored as a non-zero value: 2^-128 (e = 1).
constexpr int kSmallestStoredExponent = 1 - kSixByteBias;
// 2^127 - 2^86: the smallest magnitude that overflows (it rounds up to 2^127).
constexpr std::uint64_t kOverflowSignificandAt126 = 0xFFFFFFFFFF800000ull;  // x 2^(126-63)

[[noreturn]] void StoreOverflow(const std::source_location& where);

}  // namespace numeric_detail

// Stores an extended value: its 40 most significant significand bits are kept and one unit of
// the last kept bit is added when the first dropped bit is 1 (a carry out of the significand
// raises the exponent). Judged on the value before rounding: a magnitude below 2^-128 stores as
// 0 (all six bytes zero, the sign lost); a magnitude of 2^127 - 2^86 or more, an infinity or a
// NaN ends the program with run-time error 205.
inline SixByteReal StoreReal(Extended value,
                             const std::source_location& where = std::source_location::current()) {
  using namespace numeric_detail;
  const ExtendedBits bits = BitsOf(value);
  const int biased = bits.signExponent & 0x7FFF;
  const int exponent = biased - kExtendedBias;  // value = 1.xxx * 2^exponent when normal
  SixByteReal stored{};
  if (exponent < kSmallestStoredExponent) {
    return stored;  // zero, denormals and everything below 2^-128
  }
  if (biased == 0x7FFF || exponent > 126 ||
      (exponent == 126 && bits.significand >= kOverflowSignificandAt126) ||
      (bits.significand >> 63) == 0) {  // infinity, NaN, too large, or an unnormal pattern
    StoreOverflow(where);
  }
  std::uint64_t significand = bits.significand;
  int e = exponent + kSixByteBias;
  // Keep bits 63..24, round on bit 23.
  significand += std::uint64_t{1} << 23;
  if ((significand >> 63) == 0) {  // the carry went out of the top: 1.111...1 + unit = 10.000
    significand = std::uint64_t{1} << 63;
    ++e;  // never beyond 255: the overflow limit above excludes it
  }
  const std::uint64_t fraction = (significand >> 24) & ((std::uint64_t{1} << 39) - 1);
  stored.bytes[0] = static_cast<std::uint8_t>(e);
  for (int i = 0; i < 5; ++i) {
    stored.bytes[1 + i] = static_cast<std::uint8_t>(fraction >> (8 * i));
  }
  stored.bytes[5] |= static_cast<std::uint8_t>((bits.signExponent >> 8) & 0x80);
  return stored;
}

// Loads a stored value into extended precision: exact.
inline Extended LoadReal(const SixByteReal& stored) {
  using namespace numeric_detail;
  const int e = stored.bytes[0];
  if (e == 0) {
    return 0.0L;
  }
  std::uint64_t fraction = stored.bytes[5] & 0x7F;
  for (int i = 3; i >= 0; --i) {
    fraction = (fraction << 8) | stored.bytes[1 + i];
  }
  const std::uint64_t significand = (std::uint64_t{1} << 63) | (fraction << 24);
  const std::uint16_t signExponent = static_cast<std::uint16_t>(
      ((stored.bytes[5] & 0x80) << 8) | (e - kSixByteBias + kExtendedBias));
  return ExtendedFromBits(significand, signExponent);
}

// x rounded to the nearest integer, ties to even, as a signed 32-bit value: the x87 conversion
// FISTP in its rounding mode, which the program leaves at round to nearest even. A value
// beyond the signed 32-bit range, or a NaN, gives the x87 "integer indefinite" -2147483648; no
// value of this program comes near it.
inline std::int32_t RoundToInteger(Extended x) {
  std::int32_t result;
  asm("fistpl %0" : "=m"(result) : "t"(x) : "st");
  return result;
}

// K of DegreesToRadians: significand 8EFA351294E9D271h, exponent -6, about
// 0.0174532925199433000026 (two units of the last place above the extended value nearest to
// the decimal 0.0174532925199433).
inline constexpr Extended kDegreesToRadians = 0x8EFA351294E9D271p-69L;

// d * K, stored.
SixByteReal DegreesToRadians(const SixByteReal& degrees);
// The cosine or sine, in extended precision, of the stored DegreesToRadians(d), stored.
SixByteReal CosDegrees(const SixByteReal& degrees);
SixByteReal SinDegrees(const SixByteReal& degrees);
