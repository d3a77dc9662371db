#include "numeric/six_byte_real.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "extended_values.h"
#include "support/test_support.h"

namespace {

using Bytes = std::array<std::uint8_t, 6>;

Bytes BytesOf(const SixByteReal& r) {
  Bytes b;
  std::copy(std::begin(r.bytes), std::end(r.bytes), b.begin());
  return b;
}

using test::Pow2;

struct StoreCase {
  std::string name;
  Extended value;
  Bytes bytes;
};

const Extended kUlp64 = Pow2(-63);  // one unit of the last extended place at 1.0
const Extended kOne = 1;
// 0.00625 as its nearest extended value.
const Extended kStep = ExtendedConstant(0xCCCCCCCCCCCCCCCD, -8);

std::vector<StoreCase> StoreCases() {
  return {
      {"zero", 0.0, {0, 0, 0, 0, 0, 0}},
      {"negative zero loses its sign", -0.0, {0, 0, 0, 0, 0, 0}},
      {"one", 1.0, {129, 0, 0, 0, 0, 0x00}},
      {"minus one", -1.0, {129, 0, 0, 0, 0, 0x80}},
      {"quarter", 0.25, {127, 0, 0, 0, 0, 0x00}},
      {"160 = 1.25 * 2^7", 160.0, {136, 0, 0, 0, 0, 0x20}},
      {"minus 2", -2.0, {130, 0, 0, 0, 0, 0x80}},
      {"last kept bit", kOne + Pow2(-39), {129, 0x01, 0, 0, 0, 0}},
      {"largest below 2", 2 - Pow2(-39), {129, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
      {"fraction byte order", kOne + Pow2(-1) + Pow2(-8) + Pow2(-31), {129, 0, 0x01, 0, 0x80, 0x40}},
      // Halfway cases round up in magnitude (ties to even would keep 1.0).
      {"halfway rounds up", kOne + Pow2(-40), {129, 0x01, 0, 0, 0, 0}},
      {"negative halfway rounds away from zero", -(kOne + Pow2(-40)), {129, 0x01, 0, 0, 0, 0x80}},
      {"halfway above an odd last bit", kOne + Pow2(-39) + Pow2(-40), {129, 0x02, 0, 0, 0, 0}},
      {"just below halfway rounds down", kOne + Pow2(-40) - kUlp64, {129, 0, 0, 0, 0, 0}},
      {"just above halfway rounds up", kOne + Pow2(-40) + kUlp64, {129, 0x01, 0, 0, 0, 0}},
      // The carry out of the significand raises the exponent.
      {"carry into the exponent", 2 - Pow2(-40), {130, 0, 0, 0, 0, 0}},
      {"negative carry", -(4 - Pow2(-39)), {131, 0, 0, 0, 0, 0x80}},
      // Underflow: judged before rounding.
      {"smallest, 2^-128", Pow2(-128), {1, 0, 0, 0, 0, 0}},
      {"minus 2^-128", -Pow2(-128), {1, 0, 0, 0, 0, 0x80}},
      {"just below 2^-128 is zero", test::ExtendedOf(false, -129, test::kAllOnes), {0, 0, 0, 0, 0, 0}},
      {"negative underflow loses its sign", -Pow2(-129), {0, 0, 0, 0, 0, 0}},
      {"smallest extended denormal", Pow2(numeric::kExtendedMinExponent), {0, 0, 0, 0, 0, 0}},
      // Overflow: the largest stored value, and the largest extended value that rounds to it.
      {"largest, 2^127 - 2^87", Pow2(127) - Pow2(87), {255, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
      {"just below 2^127 - 2^86",
       test::ExtendedOf(false, 126, 0xFFFFFFFFFF7FFFFF),
       {255, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
      {"negative largest", -(Pow2(127) - Pow2(87)), {255, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      // 0.00625 as its nearest extended value: CCCCCCCCCCCCCCCDh x 2^-71, which keeps
      // CCCCCCCCCC and rounds up on the dropped CCCCCD (first bit 1).
      {"0.00625", kStep, {121, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}},
  };
}

TEST(SixByteReal, StoresEachCaseAsItsSixBytes) {
  for (const StoreCase& c : StoreCases()) {
    EXPECT_EQ(BytesOf(StoreReal(c.value)), c.bytes) << c.name;
  }
}

// The store rule worked directly on the 64-bit significand of the extended value: an
// independent account of the rule, to check the one the program uses. Empty for error 205.
std::optional<Bytes> StoreByTheRule(Extended value) {
  const numeric::ExtendedParts parts = PartsOf(value);
  const std::uint64_t significand = parts.significand;
  const int exponent = parts.exponent;
  if (exponent < -128) return Bytes{};
  if (exponent > 126 || (exponent == 126 && significand >= 0xFFFFFFFFFF800000ull)) return std::nullopt;
  std::uint64_t kept = significand >> 24;  // 40 bits, the leading one included
  int e = exponent + 129;
  if ((significand >> 23) & 1) ++kept;
  if (kept >> 40) {  // the carry went out of the significand
    kept >>= 1;
    ++e;
  }
  Bytes b{};
  b[0] = static_cast<std::uint8_t>(e);
  for (int i = 0; i < 5; ++i) b[1 + i] = static_cast<std::uint8_t>(kept >> (8 * i));
  b[5] = static_cast<std::uint8_t>((b[5] & 0x7F) | (parts.negative ? 0x80 : 0));
  return b;
}

TEST(SixByteReal, AgreesWithTheRuleOnManyValues) {
  std::mt19937_64 random(5);
  int checked = 0;
  for (int i = 0; i < 300000; ++i) {
    std::uint64_t significand = random() | (std::uint64_t{1} << 63);
    // Most of the cases near halfway, near a carry, or with few bits below the first dropped one.
    switch (i % 4) {
      case 1: significand = (significand & ~0xFFFFFFull) | 0x800000; break;
      case 2: significand |= 0xFFFFFF0000000000ull | (random() & 0xFFFFFF); break;
      case 3: significand = (significand & ~0xFFFFFFull) | 0x7FFFFF | (random() & 0x800000); break;
    }
    const int exponent = static_cast<int>(random() % 270) - 136;
    const Extended value = test::ExtendedOf((random() & 1) != 0, exponent, significand);
    const std::optional<Bytes> expected = StoreByTheRule(value);
    if (!expected) continue;  // error 205, checked through a run below
    ASSERT_EQ(BytesOf(StoreReal(value)), *expected) << PartsOf(value);
    ++checked;
  }
  EXPECT_GT(checked, 250000);
}

TEST(SixByteReal, LoadsExactlyWhatWasStored) {
  for (const StoreCase& c : StoreCases()) {
    const SixByteReal stored = StoreReal(c.value);
    const Extended loaded = LoadReal(stored);
    EXPECT_EQ(StoreReal(loaded), stored) << c.name;
    // The loaded value is the kept 40 bits: it differs from the original by at most half a
    // unit of the 40th bit (or the value was below the underflow limit).
    if (stored.bytes[0] != 0) {
      EXPECT_LE(test::Abs(loaded - c.value), test::Abs(c.value) * Pow2(-40)) << c.name;
      EXPECT_EQ(test::SignBit(loaded), test::SignBit(c.value)) << c.name;
    } else {
      EXPECT_EQ(loaded, 0) << c.name;
    }
  }
}

TEST(SixByteReal, LoadsEveryFractionBitInPlace) {
  for (int bit = 0; bit < 39; ++bit) {
    SixByteReal r{};
    r.bytes[0] = 129;
    r.bytes[1 + bit / 8] = static_cast<std::uint8_t>(1u << (bit % 8));
    EXPECT_EQ(LoadReal(r), kOne + Pow2(bit - 39)) << "bit " << bit;
  }
}

TEST(ExtendedArithmetic, RoundsEveryStepToSixtyFourBitsToNearest) {
#if MORVETH_X87_NUMERIC
  std::uint16_t control = 0;
  asm volatile("fnstcw %0" : "=m"(control));
  EXPECT_EQ(control & 0x0300, 0x0300) << "precision control: 64-bit significand";
  EXPECT_EQ(control & 0x0C00, 0x0000) << "rounding control: to nearest";
#endif
  const Extended one = test::Opaque(Extended(1));
  const Extended last = test::Opaque(kUlp64);
  EXPECT_EQ((one + last) - one, kUlp64);                     // kept in 64 bits, not 53
  EXPECT_EQ((one + last * Pow2(-1)) - one, 0);               // tie to even
  EXPECT_EQ((one + 3 * last * Pow2(-1)) - one, 2 * kUlp64);  // tie to even, upward
}

TEST(RoundToInteger, RoundsTiesToEven) {
  struct Case {
    Extended x;
    std::int32_t rounded;
  };
  const Case cases[] = {
      {2.5, 2},
      {3.5, 4},
      {0.5, 0},
      {1.5, 2},
      {-0.5, 0},
      {-2.5, -2},
      {-3.5, -4},
      {2.5 - kUlp64, 2},
      {2.5 + 2 * kUlp64, 3},
      {-80.00000000014, -80},
      {86.6025403784, 87},
      {199.5, 200},
      {2147483647.0, 2147483647},
      {-2147483648.0, -2147483647 - 1},
      {-2147483648.5, -2147483647 - 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoundToInteger(c.x), c.rounded) << static_cast<double>(c.x);
  }
}

TEST(RoundToInteger, BeyondThirtyTwoBitsGivesTheIndefiniteInteger) {
  EXPECT_EQ(RoundToInteger(2147483647.5), -2147483647 - 1);
  EXPECT_EQ(RoundToInteger(1e12), -2147483647 - 1);
  EXPECT_EQ(RoundToInteger(test::QuietNaN()), -2147483647 - 1);
  EXPECT_EQ(RoundToInteger(test::Infinity()), -2147483647 - 1);
  EXPECT_EQ(RoundToInteger(test::Infinity(true)), -2147483647 - 1);
}

TEST(SixByteReal, SweepOfCReachesAQuarterAtTheThreeHundredSixtiethSum) {
  SixByteReal c = StoreReal(-2.0);
  int sums = 0;
  Extended sum359 = 0;
  while (LoadReal(c) < 0.25) {
    c = StoreReal(LoadReal(c) + kStep);
    ++sums;
    if (sums == 359) sum359 = LoadReal(c);
  }
  EXPECT_EQ(sums, 360);
  EXPECT_NEAR(static_cast<double>(sum359), 0.24375000008, 0.5e-11);
  EXPECT_LT(sum359, 0.25);
  EXPECT_NEAR(static_cast<double>(LoadReal(c)), 0.2500000000805, 0.5e-13);
}

}  // namespace

namespace {

Extended overflowingValue;

// A store that overflows ends the run with run-time error 205.
TEST(SixByteReal, OverflowEndsTheProgramWithError205) {
  const Extended cases[] = {
      Pow2(127) - Pow2(86),  // rounds up to 2^127
      -(Pow2(127) - Pow2(86)), Pow2(127), Pow2(1000), test::Infinity(), test::Infinity(true), test::QuietNaN(),
  };
  for (const Extended value : cases) {
    overflowingValue = value;
    EXPECT_EQ(test::RunHeadless("", [] { StoreReal(overflowingValue); }), 205) << static_cast<double>(value);
  }
  overflowingValue = Pow2(127) - Pow2(87);
  EXPECT_EQ(test::RunHeadless("", [] { StoreReal(overflowingValue); }), 0);
}

}  // namespace
