// The bifurcation diagram of the real quadratic map x -> x^2 + c, computed on the spot: for
// each of 360 values of c from -2 in steps of 0.00625, the map is iterated 201 times from 0
// and iterations 51 to 200 are plotted down the column of c in palette index 14.
#pragma once

#include <cstdint>

#include "numeric/six_byte_real.h"

// The generator's program-wide variables, of whatever number model it runs on.
template <class Real>
struct BifurcationState {
  Real c;          // parameter of the map, one per screen column
  Real x;          // current value of the orbit
  Real X;          // screen column of c
  Real Y;          // screen row of the current x
  std::int16_t n;  // iteration counter
};

// The step of c: 0.00625 as its nearest extended value.
inline constexpr Extended kBifurcationStep = ExtendedConstant(0xCCCCCCCCCCCCCCCD, -8);

// The program's number model: six-byte stores, extended arithmetic in between.
struct SixByteArithmetic {
  using Real = SixByteReal;
  using Wide = Extended;
  static constexpr Wide kStep = kBifurcationStep;
  static Real Store(Wide value) { return StoreReal(value); }
  static Wide Load(const Real& stored) { return LoadReal(stored); }
  static std::int32_t Round(Wide value) { return RoundToInteger(value); }
};

// The same model with each variable held as its six-byte value in the form cheapest to
// compute with (KeptReal): the same values, without packing and unpacking bytes at every step.
struct SixByteValueArithmetic {
  using Real = KeptReal;
  using Wide = Extended;
  static constexpr Wide kStep = kBifurcationStep;
  static Real Store(Wide value) { return KeepSixByteValue(value); }
  static Wide Load(Real kept) { return kept; }
  static std::int32_t Round(Wide value) { return RoundToInteger(value); }
};

// The program-wide variables; each run of BifurcationDiagram leaves its last values here.
extern BifurcationState<SixByteReal> BifurcationVariables;

// The whole sweep, each pixel handed to `plot(x, y, colour)` with the low 16 bits of the
// coordinates rounded by Arithmetic::Round (RoundToInteger). Every assignment goes through
// Arithmetic::Store and every right-hand side is computed in Arithmetic::Wide; 2.0, 160.0,
// 50.0 and 0.25 are exact in both.
template <class Arithmetic, class Plot>
inline void SweepBifurcation(BifurcationState<typename Arithmetic::Real>& v, Plot&& plot) {
  using A = Arithmetic;
  using W = typename A::Wide;
  v.c = A::Store(W(-2.0));
  while (A::Load(v.c) < W(0.25)) {
    v.x = A::Store(W(0));
    v.X = A::Store((A::Load(v.c) + W(2.0)) * W(160.0));
    for (v.n = 0; v.n <= 200; ++v.n) {
      v.x = A::Store(A::Load(v.x) * A::Load(v.x) + A::Load(v.c));
      if (v.n > 50) {
        v.Y = A::Store((W(2.0) - A::Load(v.x)) * W(50.0));
        // Rounded one after the other, the same way from every compiler (the order of a call's
        // arguments is the compiler's).
        const std::int32_t y = A::Round(A::Load(v.Y));
        const std::int32_t x = A::Round(A::Load(v.X));
        plot(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), std::uint8_t{14});
      }
    }
    v.c = A::Store(A::Load(v.c) + A::kStep);
  }
}

// Key B of the main menu: the diagram on the graphics screen until a key is pressed. Keys
// typed during the sweep wait: the first ends the picture, the rest reach the main menu.
void BifurcationDiagram();
