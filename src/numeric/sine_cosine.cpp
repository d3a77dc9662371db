#include "numeric/sine_cosine.h"

#include <array>
#include <bit>
#include <cstdint>

namespace numeric {
namespace {

// An unsigned fixed-point number: limb 9 holds the integer part, limbs 8 down to 0 the 288
// fraction bits, least significant limb first.
constexpr int kLimbs = 10;
constexpr int kFractionBits = 32 * (kLimbs - 1);
using Fixed = std::array<std::uint32_t, kLimbs>;

// 2/pi to 512 bits, most significant word first.
constexpr std::uint32_t kTwoOverPi[16] = {
    0xA2F9836E, 0x4E441529, 0xFC2757D1, 0xF534DDC0, 0xDB629599, 0x3C439041, 0xFE5163AB, 0xDEBBC561,
    0xB7246E3A, 0x424DD2E0, 0x06492EEA, 0x09D1921C, 0xFE1DEB1C, 0xB129A73E, 0xE88235F5, 0x2EBB4484,
};
// pi/2 in the fixed-point form, most significant word (the integer part) first.
constexpr std::uint32_t kHalfPi[kLimbs] = {
    0x00000001, 0x921FB544, 0x42D18469, 0x898CC517, 0x01B839A2,
    0x52049C11, 0x14CF98E8, 0x04177D4C, 0x76273644, 0xA29410F3,
};

Fixed FromMostSignificantFirst(const std::uint32_t (&words)[kLimbs]) {
  Fixed f{};
  for (int i = 0; i < kLimbs; ++i) f[i] = words[kLimbs - 1 - i];
  return f;
}

bool IsZero(const Fixed& a) {
  for (std::uint32_t limb : a)
    if (limb != 0) return false;
  return true;
}

Fixed Add(const Fixed& a, const Fixed& b) {
  Fixed r{};
  std::uint64_t carry = 0;
  for (int i = 0; i < kLimbs; ++i) {
    carry += std::uint64_t{a[i]} + b[i];
    r[i] = static_cast<std::uint32_t>(carry);
    carry >>= 32;
  }
  return r;
}

// a - b, for a >= b.
Fixed Subtract(const Fixed& a, const Fixed& b) {
  Fixed r{};
  std::uint64_t borrow = 0;
  for (int i = 0; i < kLimbs; ++i) {
    const std::uint64_t difference = std::uint64_t{a[i]} - b[i] - borrow;
    r[i] = static_cast<std::uint32_t>(difference);
    borrow = (difference >> 32) & 1;
  }
  return r;
}

// a x b, the bits below the last fraction bit cut off; the product must stay below 2^32.
Fixed Multiply(const Fixed& a, const Fixed& b) {
  std::array<std::uint32_t, 2 * kLimbs> product{};
  for (int i = 0; i < kLimbs; ++i) {
    std::uint64_t carry = 0;
    for (int j = 0; j < kLimbs; ++j) {
      carry += std::uint64_t{a[i]} * b[j] + product[i + j];
      product[i + j] = static_cast<std::uint32_t>(carry);
      carry >>= 32;
    }
    product[i + kLimbs] = static_cast<std::uint32_t>(carry);
  }
  Fixed r{};
  for (int i = 0; i < kLimbs; ++i) r[i] = product[i + kLimbs - 1];
  return r;
}

Fixed DivideBySmall(const Fixed& a, std::uint32_t divisor) {
  Fixed r{};
  std::uint64_t remainder = 0;
  for (int i = kLimbs - 1; i >= 0; --i) {
    const std::uint64_t part = (remainder << 32) | a[i];
    r[i] = static_cast<std::uint32_t>(part / divisor);
    remainder = part % divisor;
  }
  return r;
}

// The series of sin y (first = 1) or cos y (first = 0) for 0 <= y <= pi/4.
Fixed Series(const Fixed& y, int first) {
  const Fixed square = Multiply(y, y);
  Fixed term{};
  if (first == 1) {
    term = y;
  } else {
    term[kLimbs - 1] = 1;
  }
  Fixed sum = term;
  for (int k = first + 1, sign = 1; !IsZero(term); k += 2, sign = -sign) {
    term = DivideBySmall(Multiply(term, square), static_cast<std::uint32_t>(k * (k + 1)));
    sum = sign > 0 ? Subtract(sum, term) : Add(sum, term);
  }
  return sum;
}

// The bits of a number given as little-endian limbs, 32 at a time from bit `offset` up (bits
// beyond the limbs are 0).
template <std::size_t N>
std::uint32_t Bits32(const std::array<std::uint32_t, N>& limbs, int offset) {
  const int index = offset / 32, shift = offset % 32;
  const std::uint64_t low = index < static_cast<int>(N) ? limbs[index] : 0;
  const std::uint64_t high = index + 1 < static_cast<int>(N) ? limbs[index + 1] : 0;
  return static_cast<std::uint32_t>(((high << 32) | low) >> shift);
}

// |x| = q x pi/2 + y with |y| <= pi/4: q modulo 4, |y| in fixed point and the sign of y.
struct Reduced {
  int quadrant = 0;
  Fixed y{};
  bool yNegative = false;
};

// x = significand x 2^(exponent - 63), exponent from -64 to 127.
Reduced Reduce(std::uint64_t significand, int exponent) {
  Reduced r;
  if (exponent < -1) {                                // below a half: taken as it is, exactly
    const int shift = kFractionBits + exponent - 63;  // 161 to 223
    for (int i = 0; i < kLimbs; ++i) {
      const int offset = 32 * i - shift;  // the bits of the significand for limb i
      std::uint64_t bits = 0;
      if (offset >= 0 && offset < 64)
        bits = significand >> offset;
      else if (offset < 0 && offset > -32)
        bits = significand << -offset;
      r.y[i] = static_cast<std::uint32_t>(bits);
    }
    return r;
  }
  // x x 2/pi = significand x T x 2^(exponent - 63 - 512), T the 512-bit table as an integer;
  // what is cut from T is worth less than 2^-384 here.
  std::array<std::uint32_t, 18> product{};
  const std::uint32_t m[2] = {static_cast<std::uint32_t>(significand), static_cast<std::uint32_t>(significand >> 32)};
  for (int i = 0; i < 2; ++i) {
    std::uint64_t carry = 0;
    for (int j = 0; j < 16; ++j) {
      carry += std::uint64_t{m[i]} * kTwoOverPi[15 - j] + product[i + j];
      product[i + j] = static_cast<std::uint32_t>(carry);
      carry >>= 32;
    }
    product[i + 16] = static_cast<std::uint32_t>(carry);
  }
  const int point = 512 + 63 - exponent;  // the bit of the product worth 1: 448 to 576
  r.quadrant = static_cast<int>(Bits32(product, point) & 3);
  Fixed fraction{};
  for (int i = 0; i < kLimbs - 1; ++i) fraction[i] = Bits32(product, point - kFractionBits + 32 * i);
  if ((fraction[kLimbs - 2] >> 31) != 0) {  // a half or more: toward the next multiple
    Fixed one{};
    one[kLimbs - 1] = 1;
    fraction = Subtract(one, fraction);
    r.quadrant = (r.quadrant + 1) & 3;
    r.yNegative = true;
  }
  r.y = Multiply(fraction, FromMostSignificantFirst(kHalfPi));
  return r;
}

// A fixed-point magnitude rounded to nearest even into extended parts.
ExtendedParts Round(const Fixed& f, bool negative) {
  int top = kLimbs - 1;
  while (top >= 0 && f[top] == 0) --top;
  if (top < 0) return {false, kExtendedZeroExponent, 0};
  const int leading = 32 * top + 31 - std::countl_zero(f[top]);  // the highest bit set
  const auto bit = [&](int n) { return n >= 0 && ((f[n / 32] >> (n % 32)) & 1) != 0; };
  std::uint64_t significand = 0;
  for (int n = leading; n > leading - 64; --n) significand = (significand << 1) | bit(n);
  bool below = false;
  for (int n = leading - 65; n >= 0 && !below; --n) below = bit(n);
  int exponent = leading - kFractionBits;
  if (bit(leading - 64) && (below || (significand & 1) != 0)) {
    if (++significand == 0) {
      significand = kLeadingBit;
      ++exponent;
    }
  }
  return {negative, exponent, significand};
}

ExtendedParts NotANumber(const ExtendedParts& x) {
  if (x.exponent == kExtendedSpecialExponent && x.significand != kLeadingBit) {
    return {x.negative, x.exponent, x.significand | kQuietBit};
  }
  return {true, kExtendedSpecialExponent, kLeadingBit | kQuietBit};  // the x87's indefinite
}

bool OutOfRange(const ExtendedParts& x) { return x.exponent >= 128; }  // infinities and NaNs too

// sin(|x|) (wantSine) or cos(|x|) from the reduced argument.
ExtendedParts FromQuadrant(const Reduced& r, bool wantSine) {
  // sin(q pi/2 + y) and cos(q pi/2 + y) for q = 0..3 are sin, cos, -sin, -cos of y in turn,
  // cos starting one step later.
  const int step = (r.quadrant + (wantSine ? 0 : 1)) & 3;
  const bool useSine = step == 0 || step == 2;
  const bool negative = (step >= 2) != (useSine && r.yNegative);
  return Round(Series(r.y, useSine ? 1 : 0), negative);
}

}  // namespace

ExtendedParts Sine(const ExtendedParts& x) {
  if (OutOfRange(x)) return NotANumber(x);
  if (x.significand == 0 || x.exponent < -64) return x;  // sin x = x - x^3/6, which rounds to x
  ExtendedParts s = FromQuadrant(Reduce(x.significand, x.exponent), true);
  if (s.significand != 0) s.negative = s.negative != x.negative;
  return s;
}

ExtendedParts Cosine(const ExtendedParts& x) {
  if (OutOfRange(x)) return NotANumber(x);
  if (x.significand == 0 || x.exponent < -64) return {false, 0, kLeadingBit};  // 1 - x^2/2 rounds to 1
  return FromQuadrant(Reduce(x.significand, x.exponent), false);
}

}  // namespace numeric
