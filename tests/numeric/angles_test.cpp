#include <gtest/gtest.h>

#include <cmath>

#include "numeric/six_byte_real.h"

namespace {

Extended X87Sine(Extended x) {
  Extended r;
  asm("fsin" : "=t"(r) : "0"(x));
  return r;
}
Extended X87Cosine(Extended x) {
  Extended r;
  asm("fcos" : "=t"(r) : "0"(x));
  return r;
}

TEST(DegreesToRadians, UsesTheExactConstant) {
  // Significand 8EFA351294E9D271h, exponent -6.
  int exponent = 0;
  const Extended fraction = std::frexp(kDegreesToRadians, &exponent);
  EXPECT_EQ(exponent, -5);  // frexp gives 0.5 <= fraction < 1
  EXPECT_EQ(static_cast<std::uint64_t>(std::ldexp(fraction, 64)), 0x8EFA351294E9D271ull);
  // Two units of the last place above the value nearest to 0.0174532925199433.
  EXPECT_EQ(kDegreesToRadians, std::nextafter(std::nextafter(0.0174532925199433L, 1.0L), 1.0L));

  const SixByteReal r = DegreesToRadians(StoreReal(120.0L));
  EXPECT_EQ(r, StoreReal(120.0L * kDegreesToRadians));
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

// The library's cosl and sinl stand for the x87 FCOS and FSIN: for the program's angles they
// give the same extended values, so the choice changes no stored value.
TEST(AngleFunctions, AgreeWithTheX87Instructions) {
  for (const AngleCase& a : kAngles) {
    const Extended radians = LoadReal(DegreesToRadians(StoreReal(a.degrees)));
    EXPECT_EQ(cosl(radians), X87Cosine(radians)) << a.degrees;
    EXPECT_EQ(sinl(radians), X87Sine(radians)) << a.degrees;
  }
}

}  // namespace
