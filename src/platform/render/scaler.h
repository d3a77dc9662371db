// Scaling the screen's pixels to the window's. Two ways:
// - nearest: each window pixel takes the screen pixel under its corner; at sizes that are not
//   whole multiples some screen pixels get one window pixel more than their neighbours;
// - sharp: each screen pixel is first repeated by a whole factor, and the rest of the way is
//   filtered linearly, so every screen pixel gets the same size and an edge between two of them
//   is at most one blended window pixel wide. The factor is the smallest that makes the picture
//   at least as large as the window's part for it, and the linear step makes it smaller: with
//   the largest factor that fits and a linear enlargement, an edge could be blended over two
//   window pixels (720 text columns in 960 window columns would be plain linear filtering).
// Only the window pixels that show a changed part of the screen are made again.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/host/window_options.h"
#include "platform/render/screen_rect.h"

namespace platform {

// Which screen pixels one window pixel is made of, along one axis: `first`, blended with
// `second` by `weight` / 256 (0 when the pixel shows `first` alone, and then `second` is
// `first`).
struct Tap {
  int first = 0;
  int second = 0;
  int weight = 0;
  bool operator==(const Tap&) const = default;
};

// The taps of the `outputSize` window pixels that show `sourceSize` screen pixels.
std::vector<Tap> AxisTaps(ScalerKind kind, int sourceSize, int outputSize);

// The whole factor the sharp way repeats each pixel by before filtering: the smallest that
// reaches `outputSize`, at least 1.
int WholeFactor(int sourceSize, int outputSize);

class Scaler {
 public:
  // A screen of `width` x `height` pixels shown in `place` of the output.
  void Configure(ScalerKind kind, int width, int height, const Rect& place);

  // Makes the output pixels that show `area` of `picture` (rows `width` pixels apart) again,
  // in `output` (the whole output, rows `outputPitch` pixels apart). Returns the output
  // pixels written.
  Rect Scale(const std::uint32_t* picture, const Rect& area, std::uint32_t* output, int outputPitch);

  // The same for an output that can repeat a row itself (an X server, from shared memory):
  // the window rows that differ from the one above them are made, one after another, into
  // `rows` (rows `rowsPitch` pixels apart, each the place's columns from its left edge), and
  // `rowOf` tells for each window row of the returned rectangle, top to bottom, which of them
  // it shows. At most DistinctRowsAtMost(height) of them.
  Rect ScaleDistinctRows(const std::uint32_t* picture, const Rect& area, std::uint32_t* rows, int rowsPitch,
                         std::vector<int>& rowOf);
  static int DistinctRowsAtMost(int height);

  const Rect& Place() const { return place_; }

 private:
  // The window columns [c0, c1) and rows [r0, r1) of the place that show `area`; false when
  // none do.
  bool Bounds(const Rect& area, int& c0, int& c1, int& r0, int& r1) const;
  // Makes the window rows of `area`, passing each, with the screen rows it is made from scaled
  // across, to `sink(row, tap, a, b, firstColumn, endColumn)`.
  template <typename Sink>
  Rect ScaleWith(const std::uint32_t* picture, const Rect& area, Sink&& sink);
  // The window pixels [begin, end) along an axis whose taps touch screen pixels [from, to).
  static void Span(const std::vector<Tap>& taps, int from, int to, int& begin, int& end);
  // One screen row scaled across into `row`, for window columns [begin, end).
  void ScaleRow(const std::uint32_t* source, int begin, int end, std::uint32_t* row) const;

  ScalerKind kind_ = ScalerKind::Sharp;
  int width_ = 0, height_ = 0;
  Rect place_;
  std::vector<Tap> across_, down_;
  std::vector<int> firstOf_;  // each window column's first screen pixel
  std::vector<int> blended_;  // the window columns that blend two, in order
  // Two screen rows scaled across, and which rows they are (-1: none).
  std::vector<std::uint32_t> rows_[2];
  int rowOf_[2] = {-1, -1};
};

// `a` and `b` (0xAARRGGBB) mixed channel by channel, `weight` / 256 of `b`; opaque.
inline std::uint32_t Blend(std::uint32_t a, std::uint32_t b, int weight) {
  const std::uint32_t w = static_cast<std::uint32_t>(weight), v = 256 - w;
  const std::uint32_t rb = (((a & 0xFF00FFu) * v + (b & 0xFF00FFu) * w + 0x800080u) >> 8) & 0xFF00FFu;
  const std::uint32_t g = (((a & 0x00FF00u) * v + (b & 0x00FF00u) * w + 0x008000u) >> 8) & 0x00FF00u;
  return 0xFF000000u | rb | g;
}

}  // namespace platform
