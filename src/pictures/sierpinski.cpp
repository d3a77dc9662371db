#include "pictures/sierpinski.h"

#include "graphics/draw_line.h"
#include "graphics/graphics_screen.h"
#include "numeric/six_byte_real.h"
#include "platform/console.h"
#include "platform/runtime_error.h"

std::int16_t TriangleX1 = 0, TriangleY1 = 0, TriangleX2 = 0, TriangleY2 = 0, TriangleX3 = 0, TriangleY3 = 0;
std::int16_t TriangleLevel = 0;
std::int16_t TriangleCentreX = 160;
std::int16_t TriangleCentreY = 100;
std::uint16_t TriangleColour = 155;

namespace {

// The program's integers are 16-bit and wrap.
inline std::int16_t Wrap16(int value) { return static_cast<std::int16_t>(value); }

// Sums in 16 bits, halved toward zero: -87 / 2 is -43.
inline std::int16_t Mid(std::int16_t p, std::int16_t q) { return static_cast<std::int16_t>(Wrap16(p + q) / 2); }

inline std::int16_t ScreenX(std::int16_t x) { return Wrap16(TriangleCentreX + x); }
inline std::int16_t ScreenY(std::int16_t y) { return Wrap16(TriangleCentreY - y); }

// The low 16 bits of RoundToInteger(radius * f(degrees)).
template <class Angle>
std::int16_t Corner(std::int16_t radius, int degrees, Angle f) {
  return Wrap16(RoundToInteger(radius * LoadReal(f(StoreReal(degrees)))));
}

}  // namespace

void SubdivideTriangle(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t x3,
                       std::int16_t y3, std::int16_t level) {
  // Checked before descending, so the stop comes before anything is drawn.
  if (level < 0 || level > kDeepestTriangleLevel) [[unlikely]] {
    platform::RunTimeError(platform::kStackOverflow);
  }
  if (level == 0) {
    const std::uint8_t colour = static_cast<std::uint8_t>(TriangleColour);
    const std::int16_t ax = ScreenX(x1), ay = ScreenY(y1);
    const std::int16_t bx = ScreenX(x2), by = ScreenY(y2);
    const std::int16_t cx = ScreenX(x3), cy = ScreenY(y3);
    DrawLine(ax, ay, bx, by, colour);
    DrawLine(bx, by, cx, cy, colour);
    DrawLine(cx, cy, ax, ay, colour);
    return;
  }
  const std::int16_t down = Wrap16(level - 1);
  SubdivideTriangle(x1, y1, Mid(x1, x2), Mid(y1, y2), Mid(x1, x3), Mid(y1, y3), down);
  SubdivideTriangle(x2, y2, Mid(x2, x3), Mid(y2, y3), Mid(x2, x1), Mid(y2, y1), down);
  SubdivideTriangle(x3, y3, Mid(x3, x1), Mid(y3, y1), Mid(x3, x2), Mid(y3, y2), down);
  TriangleColour = static_cast<std::uint16_t>(level * 36 + 35);
}

void SierpinskiTriangle() {
  SetForegroundColour(14);
  SetBackgroundColour(1);
  ClearTextScreen();
  TriangleLevel = 0;
  WriteLine("Recursive Triangle Generator");
  WriteLine();
  WriteText("Level => ");
  TriangleLevel = ReadIntegerLine();
  OpenGraphicsScreen();
  TriangleColour = 155;
  TriangleCentreX = 160;
  TriangleCentreY = 100;
  TriangleX1 = Corner(TriangleCentreX, 0, CosDegrees);
  TriangleY1 = Corner(TriangleCentreY, 0, SinDegrees);
  TriangleX2 = Corner(TriangleCentreX, 120, CosDegrees);
  TriangleY2 = Corner(TriangleCentreY, 120, SinDegrees);
  TriangleX3 = Corner(TriangleCentreX, 240, CosDegrees);
  TriangleY3 = Corner(TriangleCentreY, 240, SinDegrees);
  SubdivideTriangle(TriangleX1, TriangleY1, TriangleX2, TriangleY2, TriangleX3, TriangleY3, TriangleLevel);
  WaitForKey();
  CloseGraphicsScreen();
}
