#include <gtest/gtest.h>

#include <cmath>

#include "extended_values.h"
#include "numeric/sine_cosine.h"
#include "numeric/six_byte_real.h"

namespace {

TEST(DegreesToRadians, UsesTheExactConstant) {
  EXPECT_EQ(PartsOf(kDegreesToRadians), (numeric::ExtendedParts{false, -6, 0x8EFA351294E9D271}));
#if MORVETH_HAS_X87
  // Two units of the last place above the value nearest to 0.0174532925199433.
  EXPECT_EQ(numeric::x87::FromParts(PartsOf(kDegreesToRadians)),
            std::nextafter(std::nextafter(0.0174532925199433L, 1.0L), 1.0L));
#endif
  const SixByteReal r = DegreesToRadians(StoreReal(120));
  EXPECT_EQ(r, StoreReal(120 * kDegreesToRadians));
}

struct AngleCase {
  int degrees;
  double cosine;  // to 14 places
  double sine;
  int x;  // RoundToInteger(160 x cosine)
  int y;  // RoundToInteger(100 x sine)
};

const AngleCase kAngles[] = {
    {0, 1.0, 0.0, 160, 0},
    {120, -0.50000000000091, 0.86602540378408, -80, 87},
    {240, -0.49999999999773, -0.86602540378590, -80, -87},
};

TEST(AngleFunctions, GiveTheStoredValuesAndTheTriangleCorners) {
  for (const AngleCase& a : kAngles) {
    const SixByteReal d = StoreReal(a.degrees);
    const Extended cosine = LoadReal(CosDegrees(d));
    const Extended sine = LoadReal(SinDegrees(d));
    EXPECT_NEAR(static_cast<double>(cosine), a.cosine, 0.5e-14) << a.degrees;
    EXPECT_NEAR(static_cast<double>(sine), a.sine, 0.5e-14) << a.degrees;
    EXPECT_EQ(RoundToInteger(160 * cosine), a.x) << a.degrees;
    EXPECT_EQ(RoundToInteger(100 * sine), a.y) << a.degrees;
  }
}

// The extended results themselves, before the store: the x87's FSIN and FCOS give these for
// the stored radians of 0, 120 and 240 degrees, and so does the C library's sinl and cosl.
TEST(AngleFunctions, GiveTheExtendedResultsOfTheX87) {
  struct Case {
    int degrees;
    numeric::ExtendedParts cosine, sine;
  };
  const Case cases[] = {
      {0, {false, 0, 0x8000000000000000}, {false, numeric::kExtendedZeroExponent, 0}},
      {120, {true, -1, 0x80000000015D46EA}, {false, -1, 0xDDB3D742C19BABE4}},
      {240, {true, -2, 0xFFFFFFFFFA8AE457}, {true, -1, 0xDDB3D742C3F8A311}},
  };
  for (const Case& c : cases) {
    const numeric::ExtendedParts radians = PartsOf(LoadReal(DegreesToRadians(StoreReal(c.degrees))));
    EXPECT_EQ(numeric::Cosine(radians), c.cosine) << c.degrees;
    EXPECT_EQ(numeric::Sine(radians), c.sine) << c.degrees;
  }
}

// Sine and cosine against values worked out to 800 bits elsewhere and rounded once: the stored
// radians of some whole degrees (near multiples of pi/2 too), arguments for which the C
// library's sinl or cosl is a unit of the last place off, tiny ones, and ones up to 2^128.
TEST(AngleFunctions, GiveTheCorrectlyRoundedResults) {
  struct Case {
    numeric::ExtendedParts x, sine, cosine;
  };
  const Case cases[] = {
      {{false, -6, 0x8EFA351295000000}, {false, -6, 0x8EF8595C4EFF2925}, {false, -1, 0xFFF604BFAD7C4AB5}},
      {{false, -1, 0x860A91C16C000000}, {false, -1, 0x80000000005751BB}, {false, -1, 0xDDB3D742C232E9AF}},
      {{false, -1, 0xC90FDAA221000000}, {false, -1, 0xB504F333F994512E}, {false, -1, 0xB504F333FA2877DA}},
      {{false, 0, 0x860A91C16C000000}, {false, -1, 0xDDB3D742C2CA277A}, {false, -2, 0xFFFFFFFFFEA2B916}},
      {{false, 0, 0xC90FDAA221000000}, {false, 0, 0x8000000000000000}, {false, -41, 0xD18469898CC51702}},
      {{false, 1, 0x96CBE3F999000000}, {false, -1, 0xB504F333FA079993}, {true, -1, 0xB504F333F9B52F76}},
      {{false, 1, 0xC90FDAA221000000}, {false, -40, 0xD18469898CC51702}, {true, 0, 0x8000000000000000}},
      {{false, 2, 0x96CBE3F999000000}, {true, 0, 0x8000000000000000}, {true, -42, 0xE91A79394C9E8A0A}},
      {{false, 2, 0xC880E06D0F000000}, {true, -6, 0x8EF8595C22C31781}, {false, -1, 0xFFF604BFAD827801}},
      {{false, 2, 0xC90FDAA221000000}, {true, -39, 0xD18469898CC51702}, {false, 0, 0x8000000000000000}},
      {{false, 3, 0xC90FDAA221000000}, {true, -38, 0xD18469898CC51702}, {false, 0, 0x8000000000000000}},
      {{false, 5, 0xFB53D14AAA000000}, {false, -37, 0xF434F8282013467C}, {false, 0, 0x8000000000000000}},
      {{true, -1, 0xC90FDAA221000000}, {true, -1, 0xB504F333F994512E}, {false, -1, 0xB504F333FA2877DA}},
      {{false, 10, 0xDA2A893B7A000000}, {true, -1, 0xFC1C5C64B1487C3C}, {false, -3, 0xB1D0D3E16F50A301}},
      {{false, 17, 0xD26C2EAFFB000000}, {true, -2, 0x9E3778AB149830D3}, {true, -1, 0xF37870C61136D15F}},
      {{false, 35, 0xAC4BBDF4BB2EBDE6}, {true, -4, 0xB7D903EF8115384C}, {true, -1, 0xFEF7674B27C81CC9}},
      {{false, 78, 0x912079E776EBBCC5}, {true, -1, 0xFEE44BA374369655}, {false, -4, 0xBE5B407546EA995C}},
      {{true, 84, 0x82261D06514B0A33}, {false, -4, 0x88EFF2573535F315}, {false, -1, 0xFF6D565840037DF3}},
      {{false, 20, 0xD3E96B3BAEBC47BB}, {false, -3, 0x8A7367AA491951C3}, {false, -1, 0xFDA637B2A4EA740A}},
      {{false, 80, 0xC1775D97CF041818}, {true, -1, 0xFD5B6A213B59595A}, {false, -3, 0x92C2F9BD061FA93B}},
      {{true, 110, 0xD3A1CE47D335E55D}, {true, -1, 0xFFEBCBDF5D389B42}, {false, -6, 0xCB65D280610E4EF7}},
      {{false, -60, 0xF953A6F252E6B438}, {false, -60, 0xF953A6F252E6B438}, {false, 0, 0x8000000000000000}},
      {{false, -30, 0xB2899387269E0D37}, {false, -30, 0xB2899387269E0D33}, {false, -1, 0xFFFFFFFFFFFFFFF0}},
      {{false, -3, 0x862E3FE8A6A3A450}, {false, -3, 0x85CC08690719F460}, {false, -1, 0xFDCE2A602F5DC9E8}},
      {{false, 70, 0xE91F8412128B2F33}, {true, -2, 0xBDD3AE0661F3096E}, {false, -1, 0xEDC1479A3471075D}},
      {{false, 100, 0x8C0C7408892F902B}, {true, -3, 0xBE5F10B19DA630AD}, {true, -1, 0xFB898094CFC9C7C1}},
      {{false, 126, 0xCA98CC2E5D9DC9F8}, {true, -1, 0xDD1273056D0E244D}, {true, -1, 0x8115F64562346E3D}},
      {{false, 127, 0xF4712ECA0ED90475}, {false, -1, 0xAA323BC9A626B320}, {false, -1, 0xBF3B1A32B952ACBD}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(numeric::Sine(c.x), c.sine) << c.x;
    EXPECT_EQ(numeric::Cosine(c.x), c.cosine) << c.x;
  }
}

// Sine and cosine at the edges of their arguments: signs, tiny values, and what lies beyond.
TEST(AngleFunctions, HandleZeroTinyAndOutOfRangeArguments) {
  using numeric::ExtendedParts;
  const ExtendedParts one{false, 0, numeric::kLeadingBit};
  const ExtendedParts minusZero{true, numeric::kExtendedZeroExponent, 0};
  EXPECT_EQ(numeric::Sine(minusZero), minusZero);
  EXPECT_EQ(numeric::Cosine(minusZero), one);
  const ExtendedParts tiny{true, -70, 0xC000000000000001};
  EXPECT_EQ(numeric::Sine(tiny), tiny);  // sin x rounds to x
  EXPECT_EQ(numeric::Cosine(tiny), one);
  const ExtendedParts denormal{false, numeric::kExtendedMinExponent, numeric::kLeadingBit};
  EXPECT_EQ(numeric::Sine(denormal), denormal);
  for (const ExtendedParts& x : {PartsOf(test::Infinity()), PartsOf(test::Pow2(128)), PartsOf(test::QuietNaN())}) {
    EXPECT_EQ(numeric::Sine(x).exponent, numeric::kExtendedSpecialExponent) << x;
    EXPECT_NE(numeric::Sine(x).significand, numeric::kLeadingBit) << x << ": a NaN";
    EXPECT_EQ(numeric::Cosine(x).exponent, numeric::kExtendedSpecialExponent) << x;
  }
  // sin(-x) = -sin x, cos(-x) = cos x.
  const ExtendedParts x{false, 1, 0x8F5C28F5C28F5C29};
  ExtendedParts minusX = x;
  minusX.negative = true;
  ExtendedParts minusSine = numeric::Sine(x);
  minusSine.negative = !minusSine.negative;
  EXPECT_EQ(numeric::Sine(minusX), minusSine);
  EXPECT_EQ(numeric::Cosine(minusX), numeric::Cosine(x));
}

// A store of an out-of-range cosine: the degrees of the largest six-byte value give radians
// far beyond any angle, still within the reduction's range.
TEST(AngleFunctions, AnyStoredDegreesGiveAStoredValue) {
  SixByteReal largest{};
  largest.bytes[0] = 255;
  for (int i = 1; i < 5; ++i) largest.bytes[i] = 0xFF;
  largest.bytes[5] = 0x7F;
  const Extended c = LoadReal(CosDegrees(largest));
  const Extended s = LoadReal(SinDegrees(largest));
  EXPECT_LE(test::Abs(c), 1);
  EXPECT_LE(test::Abs(s), 1);
  EXPECT_GT(c * c + s * s, 0.999999999);
}

}  // namespace
