#include "pictures/sierpinski.h"

#include <algorithm>
#include <cstddef>
#include <unordered_set>

#include "graphics/draw_line.h"
#include "graphics/graphics_screen.h"
#include "numeric/six_byte_real.h"
#include "pictures/box_triangles.h"
#include "platform/runtime/console.h"
#include "platform/runtime/runtime_error.h"

std::int16_t TriangleX1 = 0, TriangleY1 = 0, TriangleX2 = 0, TriangleY2 = 0, TriangleX3 = 0, TriangleY3 = 0;
std::int16_t TriangleLevel = 0;
std::int16_t TriangleCentreX = 160;
std::int16_t TriangleCentreY = 100;
std::uint16_t TriangleColour = kFirstTriangleColour;

namespace {

// The program's integers are 16-bit and wrap.
inline std::int16_t Wrap16(int value) { return static_cast<std::int16_t>(value); }

// Sums in 16 bits, halved toward zero: -87 / 2 is -43.
inline std::int16_t Mid(std::int16_t p, std::int16_t q) { return static_cast<std::int16_t>(Wrap16(p + q) / 2); }

// The low 16 bits of RoundToInteger(radius * f(degrees)).
template <class Angle>
std::int16_t Corner(std::int16_t radius, int degrees, Angle f) {
  return Wrap16(RoundToInteger(radius * LoadReal(f(StoreReal(degrees)))));
}

inline std::uint16_t ColourAfterLevel(int level) { return static_cast<std::uint16_t>(level * 36 + 35); }

struct Corners {  // relative to the centre, y pointing up
  std::int16_t x1, y1, x2, y2, x3, y3;
  friend bool operator==(const Corners&, const Corners&) = default;
};

// The three corner triangles: (A, mid AB, mid AC), (B, mid BC, mid BA), (C, mid CA, mid CB).
// mid(B, A) is mid(A, B): the 16-bit sum does not depend on the order.
void Halve(const Corners& t, Corners (&children)[3]) {
  const std::int16_t mx12 = Mid(t.x1, t.x2), my12 = Mid(t.y1, t.y2);
  const std::int16_t mx13 = Mid(t.x1, t.x3), my13 = Mid(t.y1, t.y3);
  const std::int16_t mx23 = Mid(t.x2, t.x3), my23 = Mid(t.y2, t.y3);
  children[0] = {t.x1, t.y1, mx12, my12, mx13, my13};
  children[1] = {t.x2, t.y2, mx23, my23, mx12, my12};
  children[2] = {t.x3, t.y3, mx13, my13, mx23, my23};
}

struct Bounds {
  int lowX, highX, lowY, highY;  // of the corners, relative
};

Bounds BoundsOf(const Corners& t) {
  return {std::min({t.x1, t.x2, t.x3}), std::max({t.x1, t.x2, t.x3}), std::min({t.y1, t.y2, t.y3}),
          std::max({t.y1, t.y2, t.y3})};
}

// The pixels one call has painted. Kept from call to call and left clear, so a call costs only
// what it paints. Drawing is the program thread's alone, as video memory is.
struct Canvas {
  std::uint16_t pixels[platform::kVgaBytes];  // 0x100 | colour once taken, else 0
  std::uint16_t taken[platform::kVgaBytes];   // the pixels taken, in order
  int takenCount;
};
Canvas canvas;

// One SubdivideTriangle call, painted backwards. The last write of a pixel is the one that
// stays, so walking the triangles from the last drawn to the first, a pixel takes the colour of
// the first triangle met that lights it and is never touched again. What has been painted
// whole cannot change anything when it is met again, which is what makes deep levels cheap:
// - a triangle in a 2x2 box (all of them, a few levels down) is painted from its stamp at once;
// - a triangle entirely off the screen draws nothing at any level;
// - a (corners, level) met before in this walk is passed over.
// Halving keeps the corners within their bounds, and a line stays within its end points, as
// long as no 16-bit sum or difference can wrap; only such triangles ("tame" below) take the
// first two shortcuts. The others are walked as the recursion walks them, remembering each.
class BackwardPainter {
 public:
  BackwardPainter(std::int16_t centreX, std::int16_t centreY) : centreX_(centreX), centreY_(centreY), canvas_(canvas) {}
  BackwardPainter(const BackwardPainter&) = delete;
  BackwardPainter& operator=(const BackwardPainter&) = delete;
  ~BackwardPainter() {
    for (int n = 0; n < canvas_.takenCount; ++n) canvas_.pixels[canvas_.taken[n]] = 0;
    canvas_.takenCount = 0;
  }

  void Paint(const Corners& t, int level, std::uint8_t entry) {
    const Bounds b = BoundsOf(t);
    const bool tame = Tame(b);
    if (tame) {
      if (centreX_ + b.highX < 0 || centreX_ + b.lowX > 319 || centreY_ - b.lowY < 0 || centreY_ - b.highY > 199)
        return;
      if (b.highX - b.lowX <= 1 && b.highY - b.lowY <= 1) {
        PaintBox(t, b, level, entry);
        return;
      }
    }
    if (level == 0) {
      PaintOutline(t, entry);
      return;
    }
    const Key key{t, static_cast<std::int16_t>(level)};
    if (!tame && done_.contains(key)) return;
    Corners children[3];
    Halve(t, children);
    // The second and third parts begin with the colour the first one leaves.
    const auto later = static_cast<std::uint8_t>(level >= 2 ? ColourAfterLevel(level - 1) : entry);
    Paint(children[2], level - 1, later);
    Paint(children[1], level - 1, later);
    Paint(children[0], level - 1, entry);
    if (!tame && done_.size() < kMostRemembered) done_.insert(key);
  }

  // Into video memory through PlotPixel.
  void Finish() const {
    for (int n = 0; n < canvas_.takenCount; ++n) {
      const std::uint16_t i = canvas_.taken[n];
      PlotPixel(static_cast<std::uint16_t>(i % platform::kVgaWidth),
                static_cast<std::uint16_t>(i / platform::kVgaWidth), static_cast<std::uint8_t>(canvas_.pixels[i]));
    }
  }

 private:
  static constexpr std::uint16_t kTaken = 0x100;
  static constexpr std::size_t kMostRemembered = std::size_t{1} << 18;  // about 16 MB

  struct Key {
    Corners corners;
    std::int16_t level;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      const Corners& c = k.corners;
      std::uint64_t h = static_cast<std::uint16_t>(c.x1) | std::uint64_t{static_cast<std::uint16_t>(c.y1)} << 16 |
                        std::uint64_t{static_cast<std::uint16_t>(c.x2)} << 32 |
                        std::uint64_t{static_cast<std::uint16_t>(c.y2)} << 48;
      h ^= (static_cast<std::uint16_t>(c.x3) | std::uint64_t{static_cast<std::uint16_t>(c.y3)} << 16 |
            std::uint64_t{static_cast<std::uint16_t>(k.level)} << 32) *
           0x9E3779B97F4A7C15u;
      return static_cast<std::size_t>((h ^ (h >> 29)) * 0xBF58476D1CE4E5B9u);
    }
  };

  // Corners and their screen points within +-16384: sums and differences of any two fit 16 bits.
  bool Tame(const Bounds& b) const {
    auto within = [](int v) { return v >= -16384 && v <= 16383; };
    return within(b.lowX) && within(b.highX) && within(b.lowY) && within(b.highY) && within(centreX_ + b.lowX) &&
           within(centreX_ + b.highX) && within(centreY_ - b.lowY) && within(centreY_ - b.highY);
  }

  // PlotPixel's clipping; the first colour to arrive stays.
  [[gnu::always_inline]] void Take(std::int16_t x, std::int16_t y, std::uint8_t colour) {
    const auto ux = static_cast<std::uint16_t>(x), uy = static_cast<std::uint16_t>(y);
    if (ux >= platform::kVgaWidth || uy >= platform::kVgaHeight) return;
    const auto i = static_cast<std::uint16_t>(uy * platform::kVgaWidth + ux);
    std::uint16_t& pixel = canvas_.pixels[i];
    if (!(pixel & kTaken)) {
      pixel = kTaken | colour;
      canvas_.taken[canvas_.takenCount++] = i;
    }
  }

  // Level 0: the outline A-B, B-C, C-A.
  void PaintOutline(const Corners& t, std::uint8_t colour) {
    const std::int16_t ax = ScreenX(t.x1), ay = ScreenY(t.y1);
    const std::int16_t bx = ScreenX(t.x2), by = ScreenY(t.y2);
    const std::int16_t cx = ScreenX(t.x3), cy = ScreenY(t.y3);
    auto take = [this, colour](std::int16_t x, std::int16_t y) { Take(x, y, colour); };
    TraceLine(ax, ay, bx, by, take);
    TraceLine(bx, by, cx, cy, take);
    TraceLine(cx, cy, ax, ay, take);
  }

  void PaintBox(const Corners& t, const Bounds& b, int level, std::uint8_t entry) {
    const int x[3] = {t.x1 - b.lowX, t.x2 - b.lowX, t.x3 - b.lowX};
    const int y[3] = {t.y1 - b.lowY, t.y2 - b.lowY, t.y3 - b.lowY};
    const auto signs = static_cast<box_triangles::State>((b.lowX < 0 ? 0x40 : 0) | (b.lowY < 0 ? 0x80 : 0));
    const box_triangles::Stamp stamp = box_triangles::StampAt(box_triangles::Make(x, y, signs), level);
    const int screenX = centreX_ + b.lowX, screenY = centreY_ - b.lowY;
    for (int dy = 0; dy < 2; ++dy) {
      for (int dx = 0; dx < 2; ++dx) {
        const std::int16_t value = stamp[box_triangles::Slot(dx, dy)];
        if (value == box_triangles::kUntouched) continue;
        Take(static_cast<std::int16_t>(screenX + dx), static_cast<std::int16_t>(screenY - dy),
             static_cast<std::uint8_t>(value == box_triangles::kEntryColour ? entry : ColourAfterLevel(value)));
      }
    }
  }

  std::int16_t ScreenX(std::int16_t x) const { return Wrap16(centreX_ + x); }
  std::int16_t ScreenY(std::int16_t y) const { return Wrap16(centreY_ - y); }

  std::int16_t centreX_, centreY_;
  Canvas& canvas_;
  std::unordered_set<Key, KeyHash> done_;
};

}  // namespace

void SubdivideTriangle(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t x3,
                       std::int16_t y3, std::int16_t level) {
  // Checked before anything is drawn.
  if (level < 0 || level > kDeepestTriangleLevel) {
    platform::RunTimeError(platform::kStackOverflow);
  }
  BackwardPainter painter(TriangleCentreX, TriangleCentreY);
  painter.Paint({x1, y1, x2, y2, x3, y3}, level, static_cast<std::uint8_t>(TriangleColour));
  painter.Finish();
  // Every triangle above level 0 sets the colour when it is done; the first call is done last.
  if (level > 0) TriangleColour = ColourAfterLevel(level);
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
  TriangleColour = kFirstTriangleColour;
  TriangleCentreX = 160;
  TriangleCentreY = 100;
  TriangleX1 = Corner(TriangleCentreX, 0, CosDegrees);
  TriangleY1 = Corner(TriangleCentreY, 0, SinDegrees);
  TriangleX2 = Corner(TriangleCentreX, 120, CosDegrees);
  TriangleY2 = Corner(TriangleCentreY, 120, SinDegrees);
  TriangleX3 = Corner(TriangleCentreX, 240, CosDegrees);
  TriangleY3 = Corner(TriangleCentreY, 240, SinDegrees);
  SubdivideTriangle(TriangleX1, TriangleY1, TriangleX2, TriangleY2, TriangleX3, TriangleY3, TriangleLevel);
  platform::ShowingScreen("the Sierpinski triangle, level " + std::to_string(TriangleLevel));
  WaitForKey();
  CloseGraphicsScreen();
}
