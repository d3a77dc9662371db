// The portable arithmetic against results recorded from the x87, for processors that have
// none: digests of many random operations and of every store of the bifurcation sweep. Where
// there is an x87 the digests are worked out on it as well, so the figures below are the x87's.
#include <gtest/gtest.h>

#include <cstdint>

#include "extended_values.h"
#include "numeric/six_byte_real.h"
#include "operand_source.h"
#include "pictures/bifurcation.h"

namespace {

using numeric::ExtendedParts;

constexpr std::uint64_t kOperationsDigest = 0x06CF20F66DE46003;
constexpr std::uint64_t kSweepDigest = 0x6F15F810EF441B47;

// FNV-1a over values, byte by byte from the least significant.
class Digest {
 public:
  void Add(std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      hash_ = (hash_ ^ ((value >> (8 * i)) & 0xFF)) * 0x100000001B3ull;
    }
  }
  void Add(const ExtendedParts& p) {
    Add(p.negative, 1);
    Add(static_cast<std::uint32_t>(p.exponent), 4);
    Add(p.significand, 8);
  }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xCBF29CE484222325ull;
};

// Sums, differences, products, comparisons and integer conversions of 100,000 operand pairs.
template <class Value, class FromParts, class PartsOf, class Round>
std::uint64_t OperationsDigest(FromParts from, PartsOf parts, Round round) {
  test::OperandSource source(30);
  Digest digest;
  for (int i = 0; i < 100'000; ++i) {
    const ExtendedParts a = source.Operand();
    const ExtendedParts b = source.Partner(a);
    const Value x = from(a), y = from(b);
    digest.Add(parts(x + y));
    digest.Add(parts(x - y));
    digest.Add(parts(x * y));
    digest.Add((x < y) | (x == y) << 1 | (x > y) << 2, 1);
    ExtendedParts nearInteger = a;
    if (a.exponent != numeric::kExtendedSpecialExponent && a.exponent != numeric::kExtendedZeroExponent) {
      nearInteger.exponent = source.Below(36) - 3;
    }
    digest.Add(static_cast<std::uint32_t>(round(from(nearInteger))), 4);
  }
  return digest.value();
}

TEST(X87Digests, OfRandomOperations) {
  using Soft = numeric::SoftExtended;
  const std::uint64_t portable = OperationsDigest<Soft>(
      [](const ExtendedParts& p) { return Soft::FromParts(p); }, [](const Soft& x) { return x.Parts(); },
      [](const Soft& x) { return numeric::portable::RoundToInteger(x); });
  EXPECT_EQ(portable, kOperationsDigest);
#if MORVETH_HAS_X87
  const std::uint64_t x87 =
      OperationsDigest<long double>([](const ExtendedParts& p) { return numeric::x87::FromParts(p); },
                                    [](long double x) { return numeric::x87::PartsOf(x); },
                                    [](long double x) { return numeric::x87::RoundToInteger(x); });
  EXPECT_EQ(x87, kOperationsDigest);
#endif
}

// Every store and every rounded coordinate of the sweep, as the program computes them.
Digest* sweepDigest = nullptr;

template <class Arithmetic>
struct Digested : Arithmetic {
  using typename Arithmetic::Real;
  using typename Arithmetic::Wide;
  static Real Store(Wide value) {
    const SixByteReal stored = Arithmetic::Store(value);
    for (const std::uint8_t byte : stored.bytes) sweepDigest->Add(byte, 1);
    return stored;
  }
  static std::int32_t Round(Wide value) {
    const std::int32_t rounded = Arithmetic::Round(value);
    sweepDigest->Add(static_cast<std::uint32_t>(rounded), 4);
    return rounded;
  }
};

template <class Arithmetic>
std::uint64_t SweepDigest() {
  Digest digest;
  sweepDigest = &digest;
  BifurcationState<SixByteReal> variables{};
  SweepBifurcation<Digested<Arithmetic>>(variables, [](std::uint16_t, std::uint16_t, std::uint8_t) {});
  sweepDigest = nullptr;
  return digest.value();
}

#if MORVETH_HAS_X87
const std::source_location kHere = std::source_location::current();

struct X87Arithmetic {
  using Real = SixByteReal;
  using Wide = long double;
  static constexpr Wide kStep = 0.00625L;  // its nearest extended value
  static Real Store(Wide value) { return PackSixByteReal(numeric::x87::SixByteValue(value, kHere)); }
  static Wide Load(const Real& stored) { return UnpackSixByteReal(stored); }
  static std::int32_t Round(Wide value) { return numeric::x87::RoundToInteger(value); }
};
#endif

TEST(X87Digests, OfTheBifurcationSweep) {
  EXPECT_EQ(SweepDigest<SixByteArithmetic>(), kSweepDigest);
#if MORVETH_HAS_X87
  EXPECT_EQ(SweepDigest<X87Arithmetic>(), kSweepDigest);
#endif
}

}  // namespace
