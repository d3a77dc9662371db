// Escape-time pictures in the program's two sample orders, computed in the machine's vector
// registers on every core. Every sample depends on its own point only, and every kind of lanes
// does the same arithmetic, so the result is the same whatever the threads and the lanes.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "escape_kernel.h"
#include "pictures/picture_geometry.h"

namespace qortool {

struct Complex {
  double re = 0;
  double im = 0;
};

// Samples per line as the loaders read them.
constexpr int kFullFrameWidth = picture_geometry::kFullFrameRowLength;
constexpr int kFullFrameHeight = picture_geometry::kFullFrameRows;
constexpr int kMirroredWidth = picture_geometry::kMirroredColumns;
constexpr int kMirroredHeight = picture_geometry::kMirroredColumnLength;  // rows 1..100
constexpr int kMandelbrotIterationLimit = 200;                            // counts of 200 or more show black anyway
constexpr int kJuliaIterationLimit = 5000;

// Pixels are 1.2 times taller than wide: 320x200 fills a 4:3 screen.
constexpr double kPixelAspect = 1.2;

// Palette index of an escaped point: (first + step * count) mod 256; `inside` for the rest.
struct JuliaColours {
  int first = 1;
  int step = 4;
  int inside = 0;
};

struct MandelbrotView {
  Complex centre;
  double width = 0;  // of the 320 visible columns
  int iterations = 200;
  // With `coloured`, the samples are made to show these indices (see colour_mapping.h);
  // without, a sample is the escape count itself.
  bool coloured = false;
  JuliaColours colours;
};

struct JuliaView {
  Complex c;
  double width = 0;
  int iterations = 200;
  JuliaColours colours;
};

struct PictureJob {
  enum class Kind { Mandelbrot, Julia } kind;
  MandelbrotView mandelbrot;
  JuliaView julia;
};

// Full frame, row-major: the escape count (1..iterations-1) or 200 for points that stay.
// Column 320 is off the screen and repeats column 319, so it costs no run of its own.
// Mirrored, column-major from row 1: palette indices; the screen centre is 0, where the set
// is point-symmetric.
// All jobs share one pool of threads; `threads` 0 means one per usable core. `lanes` by default
// the widest this machine has.
std::vector<std::vector<std::int16_t>> RenderPictures(const std::vector<PictureJob>& jobs, unsigned threads = 0,
                                                      std::optional<Lanes> lanes = std::nullopt);

}  // namespace qortool
