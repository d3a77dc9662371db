// Random extended operands for the numeric tests, as parts, mostly where rounding is hard;
// the same sequence on every processor for a seed.
#pragma once

#include <cstdint>
#include <random>

#include "numeric/soft_extended.h"

namespace test {

using numeric::ExtendedParts;
using numeric::kExtendedMaxExponent;
using numeric::kExtendedMinExponent;
using numeric::kExtendedMinNormalExponent;
using numeric::kExtendedSpecialExponent;
using numeric::kExtendedZeroExponent;
using numeric::kLeadingBit;
using numeric::kQuietBit;

// Every draw is sequenced: the order of evaluation of a call's arguments differs between
// compilers.
class OperandSource {
 public:
  explicit OperandSource(std::uint64_t seed) : random_(seed) {}

  std::uint64_t Bits() { return random_(); }
  int Below(int n) { return static_cast<int>(random_() % static_cast<std::uint64_t>(n)); }

  std::uint64_t Significand() {
    switch (Below(7)) {
      case 0: return Bits() | kLeadingBit;
      case 1:
        return kLeadingBit | (std::uint64_t{1} << Below(63)) | (std::uint64_t{1} << Below(63));  // exact products, ties
      case 2: return ~std::uint64_t{0} - (Bits() & 0xFF);                                        // carries
      case 3: {                                                                                  // exact sums, ties
        const std::uint64_t bits = Bits() | kLeadingBit;
        return bits & (~std::uint64_t{0} << Below(64));
      }
      case 4: return kLeadingBit | (Bits() & 0xFF);
      case 5: return kLeadingBit;
      default: {
        const std::uint64_t bits = Bits() | kLeadingBit;
        return bits & ~(std::uint64_t{0xFFFF} << Below(48));
      }
    }
  }

  int Exponent() {
    switch (Below(6)) {
      case 0: return Below(41) - 20;
      case 1: return kExtendedMaxExponent - Below(70);
      case 2: return kExtendedMinNormalExponent + Below(140) - 70;  // into the denormals
      case 3: return kExtendedMinExponent + Below(kExtendedMaxExponent - kExtendedMinExponent + 1);
      case 4: return kExtendedMinExponent + Below(70);
      default: return Below(401) - 200;
    }
  }

  // A finite nonzero value on the format's grid: a denormal keeps no bits below 2^-16445.
  static ExtendedParts Finite(bool negative, int exponent, std::uint64_t significand) {
    if (exponent < kExtendedMinExponent) exponent = kExtendedMinExponent;
    if (exponent > kExtendedMaxExponent) exponent = kExtendedMaxExponent;
    if (exponent < kExtendedMinNormalExponent) {
      significand &= ~std::uint64_t{0} << (kExtendedMinNormalExponent - exponent);
    }
    return {negative, exponent, significand | kLeadingBit};
  }

  ExtendedParts Special() {
    const bool negative = (Bits() & 1) != 0;
    switch (Below(4)) {
      case 0: return {negative, kExtendedZeroExponent, 0};
      case 1: return {negative, kExtendedSpecialExponent, kLeadingBit};
      case 2: return {negative, kExtendedSpecialExponent, kLeadingBit | kQuietBit | (Bits() >> 2)};
      default: return {negative, kExtendedSpecialExponent, kLeadingBit | (Bits() >> 2) | 1};  // signalling
    }
  }

  ExtendedParts Operand() {
    if (Below(40) == 0) return Special();
    const bool negative = (Bits() & 1) != 0;
    const int exponent = Exponent();
    return Finite(negative, exponent, Significand());
  }

  // A second operand, most of the time close to the first: a few places apart, apart by about
  // a significand's width or two, equal or nearly equal (cancellation), or with a product at
  // the edge of the range.
  ExtendedParts Partner(const ExtendedParts& a) {
    if (Below(40) == 0 || a.exponent == kExtendedZeroExponent || a.exponent == kExtendedSpecialExponent) {
      return Operand();
    }
    const bool negative = (Bits() & 1) != 0;
    const int gaps[] = {0, 1, 2, 3, 62, 63, 64, 65, 66, 126, 127, 128, 129, 130};
    switch (Below(5)) {
      case 0: {
        const int gap = gaps[Below(14)];
        const int exponent = a.exponent + ((Bits() & 1) != 0 ? gap : -gap);
        return Finite(negative, exponent, Significand());
      }
      case 1: {
        const int exponent = a.exponent - Below(2);
        const std::uint64_t up = Bits() & 0x3;
        return Finite(negative, exponent, a.significand + up - (Bits() & 0x3));
      }
      case 2: return Finite(negative, a.exponent, a.significand ^ (std::uint64_t{1} << Below(63)));
      case 3: {  // a product near overflow or underflow
        const int target = (Bits() & 1) != 0 ? kExtendedMaxExponent : kExtendedMinNormalExponent;
        const int exponent = target - a.exponent + Below(141) - 70;
        return Finite(negative, exponent, Significand());
      }
      default: return Operand();
    }
  }

 private:
  std::mt19937_64 random_;
};

}  // namespace test
