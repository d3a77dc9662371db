// Every number the program computes, worked once with the x87 and once with the portable
// arithmetic (both forms of its 128-bit integers): each stored value of the bifurcation sweep
// and each rounded coordinate, the corners of the Sierpinski triangle, and the palette's band
// levels.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "extended_values.h"
#include "numeric/sine_cosine.h"
#include "numeric/six_byte_real.h"
#include "palette/palette_table.h"
#include "pictures/bifurcation.h"

#if MORVETH_HAS_X87

namespace {

const std::source_location kHere = std::source_location::current();

// What a sweep stored and rounded, in order.
struct Record {
  std::vector<SixByteReal> stores;
  std::vector<std::int32_t> rounded;
};
Record* recording = nullptr;

struct X87Arithmetic {
  using Real = SixByteReal;
  using Wide = long double;
  static constexpr Wide kStep = 0.00625L;  // its nearest extended value
  static Real Store(Wide value) {
    const SixByteReal stored = PackSixByteReal(numeric::x87::SixByteValue(value, kHere));
    recording->stores.push_back(stored);
    return stored;
  }
  static Wide Load(const Real& stored) { return UnpackSixByteReal(stored); }
  static std::int32_t Round(Wide value) {
    recording->rounded.push_back(numeric::x87::RoundToInteger(value));
    return recording->rounded.back();
  }
};

template <class U128>
struct PortableArithmetic {
  using Real = SixByteReal;
  using Wide = numeric::BasicSoftExtended<U128>;
  static constexpr Wide kStep = Wide::FromParts({false, -8, 0xCCCCCCCCCCCCCCCD});
  static Real Store(Wide value) {
    const SixByteReal stored = PackSixByteReal(numeric::portable::SixByteValue(value, kHere));
    recording->stores.push_back(stored);
    return stored;
  }
  static Wide Load(const Real& stored) { return Wide(UnpackSixByteReal(stored)); }
  static std::int32_t Round(Wide value) {
    recording->rounded.push_back(numeric::portable::RoundToInteger(value));
    return recording->rounded.back();
  }
};

template <class Arithmetic>
Record Sweep() {
  Record record;
  recording = &record;
  BifurcationState<typename Arithmetic::Real> variables{};
  SweepBifurcation<Arithmetic>(variables, [](std::uint16_t, std::uint16_t, std::uint8_t) {});
  recording = nullptr;
  return record;
}

template <class U128>
class ProgramValues : public ::testing::Test {};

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
TYPED_TEST_SUITE(ProgramValues, Wides, WideNames);

TYPED_TEST(ProgramValues, EveryStoreAndRoundingOfTheBifurcationSweep) {
  const Record x87 = Sweep<X87Arithmetic>();
  const Record portable = Sweep<PortableArithmetic<TypeParam>>();
  // c once and then per column: x and X, 201 values of x, 150 of Y, the next c.
  ASSERT_EQ(x87.stores.size(), 1u + 360u * (2 + 201 + 150 + 1));
  ASSERT_EQ(x87.rounded.size(), 360u * 150 * 2);
  ASSERT_EQ(portable.stores.size(), x87.stores.size());
  ASSERT_EQ(portable.rounded.size(), x87.rounded.size());
  for (std::size_t i = 0; i < x87.stores.size(); ++i) {
    ASSERT_EQ(portable.stores[i], x87.stores[i]) << "store " << i;
  }
  EXPECT_EQ(portable.rounded, x87.rounded);
}

// The program's own sweep, with whichever Extended it was built with, stores the same.
TEST(ProgramValuesOfTheBuild, BifurcationSweepStoresTheX87sValues) {
  struct Recorded : SixByteArithmetic {
    static Real Store(Wide value) {
      recording->stores.push_back(SixByteArithmetic::Store(value));
      return recording->stores.back();
    }
    static std::int32_t Round(Wide value) {
      recording->rounded.push_back(SixByteArithmetic::Round(value));
      return recording->rounded.back();
    }
  };
  // And the sweep as the picture runs it, on kept values.
  struct RecordedKept : SixByteValueArithmetic {
    static Real Store(Wide value) {
      const Real kept = SixByteValueArithmetic::Store(value);
      recording->stores.push_back(PackSixByteReal(static_cast<double>(kept)));
      return kept;
    }
    static std::int32_t Round(Wide value) {
      recording->rounded.push_back(SixByteValueArithmetic::Round(value));
      return recording->rounded.back();
    }
  };
  const Record x87 = Sweep<X87Arithmetic>();
  for (const Record& build : {Sweep<Recorded>(), Sweep<RecordedKept>()}) {
    EXPECT_TRUE(build.stores == x87.stores);
    EXPECT_EQ(build.rounded, x87.rounded);
  }
}

// A corner: RoundToInteger(radius x the stored cosine or sine of the stored radians).
struct Corner {
  SixByteReal radians, value;
  std::int32_t coordinate;
};

Corner X87Corner(int radius, int degrees, bool sine) {
  const long double k = 0x8EFA351294E9D271p-69L;
  const SixByteReal d = PackSixByteReal(numeric::x87::SixByteValue(degrees, kHere));
  const SixByteReal radians =
      PackSixByteReal(numeric::x87::SixByteValue(static_cast<long double>(UnpackSixByteReal(d)) * k, kHere));
  long double r = UnpackSixByteReal(radians);
  if (sine) {
    asm("fsin" : "+t"(r));
  } else {
    asm("fcos" : "+t"(r));
  }
  const SixByteReal value = PackSixByteReal(numeric::x87::SixByteValue(r, kHere));
  return {radians, value, numeric::x87::RoundToInteger(radius * static_cast<long double>(UnpackSixByteReal(value)))};
}

template <class U128>
Corner PortableCorner(int radius, int degrees, bool sine) {
  using Soft = numeric::BasicSoftExtended<U128>;
  const Soft k = Soft::FromParts({false, -6, 0x8EFA351294E9D271});
  const SixByteReal d = PackSixByteReal(numeric::portable::SixByteValue(Soft(degrees), kHere));
  const SixByteReal radians = PackSixByteReal(numeric::portable::SixByteValue(Soft(UnpackSixByteReal(d)) * k, kHere));
  const numeric::ExtendedParts x = Soft(UnpackSixByteReal(radians)).Parts();
  const Soft result = Soft::FromParts(sine ? numeric::Sine(x) : numeric::Cosine(x));
  const SixByteReal value = PackSixByteReal(numeric::portable::SixByteValue(result, kHere));
  return {radians, value, numeric::portable::RoundToInteger(radius * Soft(UnpackSixByteReal(value)))};
}

TYPED_TEST(ProgramValues, CornersOfTheTriangle) {
  for (const int degrees : {0, 120, 240}) {
    for (const bool sine : {false, true}) {
      const int radius = sine ? 100 : 160;
      const Corner x87 = X87Corner(radius, degrees, sine);
      const Corner portable = PortableCorner<TypeParam>(radius, degrees, sine);
      EXPECT_EQ(portable.radians, x87.radians) << degrees;
      EXPECT_EQ(portable.value, x87.value) << degrees << (sine ? " sine" : " cosine");
      EXPECT_EQ(portable.coordinate, x87.coordinate) << degrees << (sine ? " sine" : " cosine");
      // And the program's own functions, with whichever Extended it was built with.
      const SixByteReal stored = sine ? SinDegrees(StoreReal(degrees)) : CosDegrees(StoreReal(degrees));
      EXPECT_EQ(stored, x87.value) << degrees;
      EXPECT_EQ(RoundToInteger(radius * LoadReal(stored)), x87.coordinate) << degrees;
    }
  }
}

// v(k) = k x 1.8 rounded, for every k the presets use and well beyond.
TYPED_TEST(ProgramValues, BandLevels) {
  using Soft = numeric::BasicSoftExtended<TypeParam>;
  const Soft step = Soft::FromParts({false, 0, 0xE666666666666666});
  EXPECT_EQ(numeric::x87::PartsOf(1.8L), step.Parts()) << "1.8 as its nearest extended value";
  for (int k = -2000; k <= 2000; ++k) {
    const std::int32_t x87 = numeric::x87::RoundToInteger(k * 1.8L);
    EXPECT_EQ(numeric::portable::RoundToInteger(Soft(k) * step), x87) << "k = " << k;
    EXPECT_EQ(BandLevel(k), static_cast<std::uint8_t>(x87)) << "k = " << k;
  }
}

}  // namespace

#endif
