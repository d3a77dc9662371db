// qortool's escape-time pictures written plainly, one point after the other: the tests' reference
// and the benchmarks' peer. Header only, so a benchmark build needs no test library.
#pragma once

#include <cstdint>
#include <vector>

#include "escape_time.h"

namespace test {

inline int PlainEscapeCount(double zr, double zi, double cr, double ci, int limit) {
  int count = 0;
  for (; count < limit; ++count) {
    const double zr2 = zr * zr, zi2 = zi * zi;
    if (!(zr2 + zi2 <= 4.0)) break;
    const double zri = zr * zi;
    zr = zr2 - zi2 + cr;
    zi = zri + zri + ci;
  }
  return count;
}

// The samples as the loaders read them, by the rules of escape_time.h.
inline std::vector<std::int16_t> PlainPicture(const qortool::PictureJob& job) {
  const bool mandelbrot = job.kind == qortool::PictureJob::Kind::Mandelbrot;
  const int width = qortool::kFullFrameWidth,
            height = mandelbrot ? qortool::kFullFrameHeight : qortool::kMirroredHeight;
  std::vector<std::int16_t> samples(static_cast<std::size_t>(width * height));
  const double dx = (mandelbrot ? job.mandelbrot.width : job.julia.width) / 320.0;
  const double dy = dx * qortool::kPixelAspect;
  for (int i = 0; i < width * height; ++i) {
    const int x = mandelbrot ? i % width : i / height;
    const int y = mandelbrot ? i / width : 1 + i % height;
    if (mandelbrot) {
      if (x == 320) continue;  // the column off the screen repeats its neighbour, below
      const double re = job.mandelbrot.centre.re + (x - 160) * dx, im = job.mandelbrot.centre.im + (100 - y) * dy;
      const int count = PlainEscapeCount(0, 0, re, im, job.mandelbrot.iterations);
      samples[i] =
          static_cast<std::int16_t>(count < job.mandelbrot.iterations ? count : qortool::kMandelbrotIterationLimit);
    } else {
      const double re = (x - 160) * dx, im = (100 - y) * dy;
      const int count = PlainEscapeCount(re, im, job.julia.c.re, job.julia.c.im, job.julia.iterations);
      const qortool::JuliaColours& c = job.julia.colours;
      samples[i] = static_cast<std::int16_t>(
          count < job.julia.iterations ? ((c.first + c.step * count) % 256 + 256) % 256 : c.inside);
    }
  }
  if (mandelbrot) {
    for (int y = 0; y < height; ++y) samples[y * width + 320] = samples[y * width + 319];
  }
  return samples;
}

}  // namespace test
