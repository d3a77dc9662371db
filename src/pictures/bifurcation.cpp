#include "pictures/bifurcation.h"

#include "graphics/graphics_screen.h"
#include "platform/runtime/console.h"

BifurcationState<SixByteReal> BifurcationVariables{};

void BifurcationDiagram() {
  OpenGraphicsScreen();
  // The sweep runs on a copy of the variables the compiler may keep in registers; the
  // program-wide ones take the final values.
  BifurcationState<KeptReal> v{};
  SweepBifurcation<SixByteValueArithmetic>(
      v, [](std::uint16_t x, std::uint16_t y, std::uint8_t colour) { PlotPixel(x, y, colour); });
  const auto pack = [](const KeptReal& kept) { return PackSixByteReal(static_cast<double>(kept)); };
  BifurcationVariables = {pack(v.c), pack(v.x), pack(v.X), pack(v.Y), v.n};
  WaitForKey();
  CloseGraphicsScreen();
}
