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

namespace {

// Level 0: the outline A-B, B-C, C-A in the low byte of TriangleColour.
inline void DrawTriangle(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t x3,
                         std::int16_t y3) {
  const std::uint8_t colour = static_cast<std::uint8_t>(TriangleColour);
  const std::int16_t ax = ScreenX(x1), ay = ScreenY(y1);
  const std::int16_t bx = ScreenX(x2), by = ScreenY(y2);
  const std::int16_t cx = ScreenX(x3), cy = ScreenY(y3);
  DrawLine(ax, ay, bx, by, colour);
  DrawLine(bx, by, cx, cy, colour);
  DrawLine(cx, cy, ax, ay, colour);
}

// Levels 0 to kDeepestTriangleLevel. The last level is drawn in place rather than by three
// more calls: most triangles of a deep level are a few pixels, and a call would cost as much.
void Subdivide(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t x3, std::int16_t y3,
               std::int16_t level) {
  if (level == 0) {
    DrawTriangle(x1, y1, x2, y2, x3, y3);
    return;
  }
  // mid(B, A) is mid(A, B): the 16-bit sum does not depend on the order.
  const std::int16_t mx12 = Mid(x1, x2), my12 = Mid(y1, y2);
  const std::int16_t mx13 = Mid(x1, x3), my13 = Mid(y1, y3);
  const std::int16_t mx23 = Mid(x2, x3), my23 = Mid(y2, y3);
  if (level == 1) {
    DrawTriangle(x1, y1, mx12, my12, mx13, my13);
    DrawTriangle(x2, y2, mx23, my23, mx12, my12);
    DrawTriangle(x3, y3, mx13, my13, mx23, my23);
  } else {
    const std::int16_t down = Wrap16(level - 1);
    Subdivide(x1, y1, mx12, my12, mx13, my13, down);
    Subdivide(x2, y2, mx23, my23, mx12, my12, down);
    Subdivide(x3, y3, mx13, my13, mx23, my23, down);
  }
  TriangleColour = static_cast<std::uint16_t>(level * 36 + 35);
}

}  // namespace

void SubdivideTriangle(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t x3,
                       std::int16_t y3, std::int16_t level) {
  // Checked before descending, so the stop comes before anything is drawn.
  if (level < 0 || level > kDeepestTriangleLevel) {
    platform::RunTimeError(platform::kStackOverflow);
  }
  Subdivide(x1, y1, x2, y2, x3, y3, level);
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
