#include "pictures/bifurcation.h"

#include "graphics/graphics_screen.h"
#include "platform/console.h"

BifurcationState<SixByteReal> BifurcationVariables{};

void BifurcationDiagram() {
  OpenGraphicsScreen();
  // The sweep runs on a copy of the variables the compiler may keep in registers; the
  // program-wide ones take the final values.
  BifurcationState<double> v{};
  SweepBifurcation<SixByteValueArithmetic>(v, [](std::uint16_t x, std::uint16_t y, std::uint8_t colour) {
    PlotPixel(x, y, colour);
  });
  BifurcationVariables = {PackSixByteReal(v.c), PackSixByteReal(v.x), PackSixByteReal(v.X),
                          PackSixByteReal(v.Y), v.n};
  WaitForKey();
  CloseGraphicsScreen();
}
