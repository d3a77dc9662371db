// The portable extended arithmetic against the x87 itself: random operands aimed at ties,
// carries, cancellations and the edges of the exponent range, with both forms of its 128-bit
// integers. Every result must be the x87's, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "extended_values.h"
#include "numeric/sine_cosine.h"
#include "numeric/six_byte_real.h"
#include "operand_source.h"

#if MORVETH_HAS_X87

namespace {

using numeric::ExtendedParts;
using numeric::kExtendedSpecialExponent;
using numeric::kExtendedZeroExponent;
using numeric::kLeadingBit;
using test::OperandSource;

// The x87 as the comparisons need it, whichever Extended this build uses: 64-bit precision,
// round to nearest, every exception masked (Linux's default, set again for every test of this
// program).
class X87Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    const unsigned short kExtendedNearest = 0x037F;
    asm volatile("fldcw %0" : : "m"(kExtendedNearest));
  }
};
::testing::Environment* const kX87Environment = ::testing::AddGlobalTestEnvironment(new X87Environment);

#if defined(__SANITIZE_ADDRESS__)
constexpr int kScale = 10;  // the sanitizers run some ten times slower
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
constexpr int kScale = 10;
#else
constexpr int kScale = 1;
#endif
#else
constexpr int kScale = 1;
#endif

long double X87(const ExtendedParts& p) { return numeric::x87::FromParts(p); }
ExtendedParts PartsOfX87(long double x) { return numeric::x87::PartsOf(x); }

template <class U128>
class PortableAgainstX87 : public ::testing::Test {
 protected:
  using Soft = numeric::BasicSoftExtended<U128>;
};

struct WideNames {
  template <class T>
  static std::string GetName(int) {
    return std::is_same_v<T, numeric::Uint128Halves> ? "TwoHalves" : "CompilerInt128";
  }
};

#if defined(__SIZEOF_INT128__)
using Wides = ::testing::Types<numeric::NativeUint128, numeric::Uint128Halves>;
#else
using Wides = ::testing::Types<numeric::Uint128Halves>;
#endif
TYPED_TEST_SUITE(PortableAgainstX87, Wides, WideNames);

TYPED_TEST(PortableAgainstX87, AddSubtractAndMultiplyGiveTheX87sResults) {
  using Soft = typename TestFixture::Soft;
  OperandSource source(15);
  const int cases = 1'000'000 / kScale;
  for (int i = 0; i < cases; ++i) {
    const ExtendedParts a = source.Operand();
    const ExtendedParts b = source.Partner(a);
    const long double x = X87(a), y = X87(b);
    const Soft p = Soft::FromParts(a), q = Soft::FromParts(b);
    ASSERT_EQ((p + q).Parts(), PartsOfX87(x + y)) << a << " + " << b;
    ASSERT_EQ((p - q).Parts(), PartsOfX87(x - y)) << a << " - " << b;
    ASSERT_EQ((p * q).Parts(), PartsOfX87(x * y)) << a << " * " << b;
  }
}

// Chains of operations, each result the next operand, as in an orbit.
TYPED_TEST(PortableAgainstX87, ChainsOfOperationsStayTheX87s) {
  using Soft = typename TestFixture::Soft;
  OperandSource source(16);
  const int chains = 20'000 / kScale;
  for (int i = 0; i < chains; ++i) {
    ExtendedParts start{false, source.Below(3) - 1, source.Significand()};
    long double x = X87(start);
    Soft s = Soft::FromParts(start);
    for (int step = 0; step < 50; ++step) {
      const ExtendedParts c{(source.Bits() & 1) != 0, source.Below(3) - 2, source.Significand()};
      x = x * x + X87(c);
      s = s * s + Soft::FromParts(c);
      ASSERT_EQ(s.Parts(), PartsOfX87(x)) << "chain " << i << ", step " << step;
    }
  }
}

TYPED_TEST(PortableAgainstX87, ComparisonsAreTheX87s) {
  using Soft = typename TestFixture::Soft;
  OperandSource source(17);
  const int cases = 200'000 / kScale;
  for (int i = 0; i < cases; ++i) {
    const ExtendedParts a = source.Operand();
    ExtendedParts b = source.Below(4) == 0 ? a : source.Partner(a);
    if (source.Below(8) == 0 && a.significand == 0) b.negative = !a.negative;  // -0 against +0
    const long double x = X87(a), y = X87(b);
    const Soft p = Soft::FromParts(a), q = Soft::FromParts(b);
    ASSERT_EQ(p == q, x == y) << a << " == " << b;
    ASSERT_EQ(p != q, x != y) << a << " != " << b;
    ASSERT_EQ(p < q, x < y) << a << " < " << b;
    ASSERT_EQ(p <= q, x <= y) << a << " <= " << b;
    ASSERT_EQ(p > q, x > y) << a << " > " << b;
    ASSERT_EQ(p >= q, x >= y) << a << " >= " << b;
  }
}

TYPED_TEST(PortableAgainstX87, IntegersAndDoublesConvertExactly) {
  using Soft = typename TestFixture::Soft;
  OperandSource source(18);
  const int cases = 200'000 / kScale;
  for (int i = 0; i < cases; ++i) {
    const std::uint64_t bits = source.Bits() >> source.Below(64);
    const auto i64 = static_cast<std::int64_t>(bits);
    ASSERT_EQ(Soft(i64).Parts(), PartsOfX87(static_cast<long double>(i64))) << i64;
    ASSERT_EQ(Soft(-i64).Parts(), PartsOfX87(static_cast<long double>(-i64))) << -i64;
    ASSERT_EQ(Soft(bits).Parts(), PartsOfX87(static_cast<long double>(bits))) << bits;
    const auto i16 = static_cast<std::int16_t>(bits);
    ASSERT_EQ(Soft(i16).Parts(), PartsOfX87(static_cast<long double>(i16))) << i16;
    // Doubles of every kind: normal, denormal, zero, infinite, NaN.
    std::uint64_t doubleBits = source.Bits();
    if (source.Below(4) == 0) doubleBits &= 0x800FFFFFFFFFFFFFull;                          // denormals, zeros
    if (source.Below(8) == 0) doubleBits |= 0x7FF0000000000000ull;                          // infinities, NaNs
    if (source.Below(8) == 0) doubleBits &= 0xFFF0000000000000ull | (source.Bits() & 0xF);  // few bits
    const double d = std::bit_cast<double>(doubleBits);
    ASSERT_EQ(Soft(d).Parts(), PartsOfX87(static_cast<long double>(d))) << std::hexfloat << d;
  }
  EXPECT_EQ(Soft(INT64_MIN).Parts(), PartsOfX87(static_cast<long double>(INT64_MIN)));
  EXPECT_EQ(Soft(UINT64_MAX).Parts(), PartsOfX87(static_cast<long double>(UINT64_MAX)));
}

TYPED_TEST(PortableAgainstX87, ConversionToDoubleRoundsAsTheX87) {
  using Soft = typename TestFixture::Soft;
  OperandSource source(19);
  const int cases = 300'000 / kScale;
  for (int i = 0; i < cases; ++i) {
    ExtendedParts a = source.Operand();
    if (source.Below(2) == 0 && a.exponent != kExtendedSpecialExponent && a.exponent != kExtendedZeroExponent) {
      // Around the range of doubles: overflow, the denormals, the smallest.
      const int edges[] = {1023, 1024, -1022, -1023, -1040, -1074, -1075, -1076};
      a = OperandSource::Finite(a.negative, edges[source.Below(8)] + source.Below(5) - 2, a.significand);
    }
    const double soft = static_cast<double>(Soft::FromParts(a));
    const double x87 = static_cast<double>(X87(a));
    ASSERT_EQ(std::bit_cast<std::uint64_t>(soft), std::bit_cast<std::uint64_t>(x87)) << a;
  }
}

TYPED_TEST(PortableAgainstX87, RoundToIntegerIsFistp) {
  using Soft = typename TestFixture::Soft;
  OperandSource source(20);
  const int cases = 300'000 / kScale;
  for (int i = 0; i < cases; ++i) {
    ExtendedParts a = source.Operand();
    if (source.Below(8) != 0 && a.exponent != kExtendedSpecialExponent && a.exponent != kExtendedZeroExponent) {
      a.exponent = source.Below(36) - 3;  // around the halves and the ends of 32 bits
    }
    ASSERT_EQ(numeric::portable::RoundToInteger(Soft::FromParts(a)), numeric::x87::RoundToInteger(X87(a))) << a;
  }
  // Both ends of the range, and just beyond.
  for (const double d : {2147483647.0, 2147483647.5, 2147483647.25, -2147483648.0, -2147483648.5, -2147483648.75,
                         -2147483649.0, 4294967296.0, 0.5, -0.5, 0.75, 1.5}) {
    EXPECT_EQ(numeric::portable::RoundToInteger(Soft(d)), numeric::x87::RoundToInteger(d)) << d;
  }
}

// The portable store rule against the x87's one (which works on the nearest double), near
// its halfway points, its carries and its limits.
TYPED_TEST(PortableAgainstX87, SixByteStoresAreTheSame) {
  using Soft = typename TestFixture::Soft;
  OperandSource source(21);
  const std::source_location here = std::source_location::current();
  const int cases = 300'000 / kScale;
  int checked = 0;
  for (int i = 0; i < cases; ++i) {
    std::uint64_t significand = source.Significand();
    switch (source.Below(4)) {
      case 0: significand = (significand & ~std::uint64_t{0xFFFFFF}) | 0x800000; break;
      case 1: significand = (significand & ~std::uint64_t{0xFFFFFF}) | (0x7FFFFF + (source.Bits() & 3)); break;
      case 2: significand |= 0xFFFFFFFFFF000000ull; break;
      default: break;
    }
    const ExtendedParts a = OperandSource::Finite((source.Bits() & 1) != 0, source.Below(270) - 140, significand);
    if (a.exponent > 126 || (a.exponent == 126 && a.significand >= 0xFFFFFFFFFF800000ull)) continue;  // error 205
    const double soft = numeric::portable::SixByteValue(Soft::FromParts(a), here);
    const double x87 = numeric::x87::SixByteValue(X87(a), here);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(soft), std::bit_cast<std::uint64_t>(x87)) << a;
    const Soft kept = numeric::portable::SixByteKept(Soft::FromParts(a), here);
    ASSERT_EQ(kept.Parts(), Soft(x87).Parts()) << a;
    ++checked;
  }
  EXPECT_GT(checked, cases / 2);
}

// Our sine and cosine for the program's angles are what FSIN and FCOS give, and what the C
// library's sinl and cosl give.
TEST(AngleFunctions, AgreeWithTheX87Instructions) {
  for (const int degrees : {0, 120, 240}) {
    const long double radians = numeric::x87::FromParts(PartsOf(LoadReal(DegreesToRadians(StoreReal(degrees)))));
    long double fcos, fsin;
    asm("fcos" : "=t"(fcos) : "0"(radians));
    asm("fsin" : "=t"(fsin) : "0"(radians));
    const ExtendedParts x = PartsOfX87(radians);
    EXPECT_EQ(numeric::Cosine(x), PartsOfX87(fcos)) << degrees;
    EXPECT_EQ(numeric::Sine(x), PartsOfX87(fsin)) << degrees;
    EXPECT_EQ(numeric::Cosine(x), PartsOfX87(cosl(radians))) << degrees;
    EXPECT_EQ(numeric::Sine(x), PartsOfX87(sinl(radians))) << degrees;
  }
}

// Over many arguments, ours against the C library's, which is accurate to within a unit of
// the last place but not always correctly rounded (where they differ, ours is; see
// AngleFunctions.GiveTheCorrectlyRoundedResults).
TEST(AngleFunctions, AgreeWithTheCLibraryOverManyArguments) {
  OperandSource source(22);
  const int cases = 20'000 / kScale;
  int differ = 0;
  for (int i = 0; i < cases; ++i) {
    const ExtendedParts x{(source.Bits() & 1) != 0, source.Below(198) - 70, source.Significand()};
    const long double radians = X87(x);
    for (const bool sine : {true, false}) {
      const long double ours = X87(sine ? numeric::Sine(x) : numeric::Cosine(x));
      const long double library = sine ? sinl(radians) : cosl(radians);
      if (ours != library) {
        ++differ;
        ASSERT_LE(std::fabs(ours - library), std::fabs(std::nextafter(library, 0.0L) - library) * 1.01L)
            << (sine ? "sin " : "cos ") << x;
      }
    }
  }
  EXPECT_LT(differ, cases / 10) << "rarely even a unit apart";
}

}  // namespace

#endif
