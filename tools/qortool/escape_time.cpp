#include "escape_time.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace qortool {
namespace {

// Four doubles in one value: GCC turns the arithmetic into SIMD instructions (two SSE2 or one
// AVX operation each).
using Vec4 = double __attribute__((vector_size(32)));
using Mask4 = std::int64_t __attribute__((vector_size(32)));
constexpr int kLanes = 4;

// The number of steps z -> z*z + c until |z| > 2, at most `limit`, for four points at once.
// A lane that has escaped stops counting; the loop ends when all four have.
// (Arrays in and out, not vector values: those would change the calling convention between
// builds with and without AVX.)
void EscapeCounts(const double (&zr0)[kLanes], const double (&zi0)[kLanes], const double (&cr0)[kLanes],
                  const double (&ci0)[kLanes], int limit, int (&counts)[kLanes]) {
  Vec4 zr, zi, cr, ci;
  for (int lane = 0; lane < kLanes; ++lane) {
    zr[lane] = zr0[lane];
    zi[lane] = zi0[lane];
    cr[lane] = cr0[lane];
    ci[lane] = ci0[lane];
  }
  const Vec4 four = {4.0, 4.0, 4.0, 4.0};
  Mask4 count = {0, 0, 0, 0};
  Mask4 active = {-1, -1, -1, -1};
  for (int n = 0; n < limit; ++n) {
    const Vec4 zr2 = zr * zr;
    const Vec4 zi2 = zi * zi;
    active &= (zr2 + zi2 <= four);
    if ((active[0] | active[1] | active[2] | active[3]) == 0) break;
    count -= active;  // active lanes are -1
    const Vec4 zri = zr * zi;
    zr = zr2 - zi2 + cr;
    zi = zri + zri + ci;
  }
  for (int lane = 0; lane < kLanes; ++lane) counts[lane] = static_cast<int>(count[lane]);
}

constexpr int kChunk = 128;  // samples a thread takes at a time, a multiple of kLanes

struct Geometry {
  int samples;
  int lineLength;  // samples per line of the order
};

Geometry GeometryOf(const PictureJob& job) {
  if (job.kind == PictureJob::Kind::Mandelbrot) return {kFullFrameWidth * kFullFrameHeight, kFullFrameWidth};
  return {kMirroredWidth * kMirroredHeight, kMirroredHeight};
}

// Screen point of sample i of the order; the screen centre is (160, 100).
void SamplePosition(const PictureJob& job, int i, int& x, int& y) {
  if (job.kind == PictureJob::Kind::Mandelbrot) {
    x = i % kFullFrameWidth;
    y = i / kFullFrameWidth;
  } else {
    x = i / kMirroredHeight;
    y = 1 + i % kMirroredHeight;
  }
}

void RenderChunk(const PictureJob& job, int begin, int end, std::int16_t* out) {
  const bool mandelbrot = job.kind == PictureJob::Kind::Mandelbrot;
  const Complex centre = mandelbrot ? job.mandelbrot.centre : Complex{};
  const double width = mandelbrot ? job.mandelbrot.width : job.julia.width;
  const int iterations = mandelbrot ? job.mandelbrot.iterations : job.julia.iterations;
  const double dx = width / 320.0;
  const double dy = dx * kPixelAspect;
  for (int i = begin; i < end; i += kLanes) {
    double re[kLanes], im[kLanes];
    for (int lane = 0; lane < kLanes; ++lane) {
      int x, y;
      SamplePosition(job, std::min(i + lane, end - 1), x, y);
      re[lane] = centre.re + (x - 160) * dx;
      im[lane] = centre.im + (100 - y) * dy;
    }
    int counts[kLanes];
    if (mandelbrot) {
      const double zero[kLanes] = {0, 0, 0, 0};
      EscapeCounts(zero, zero, re, im, iterations, counts);
    } else {
      const double cr = job.julia.c.re, ci = job.julia.c.im;
      const double crs[kLanes] = {cr, cr, cr, cr}, cis[kLanes] = {ci, ci, ci, ci};
      EscapeCounts(re, im, crs, cis, iterations, counts);
    }
    for (int lane = 0; lane < kLanes && i + lane < end; ++lane) {
      const int count = counts[lane];
      int value;
      if (mandelbrot) {
        value = count < iterations ? count : kMandelbrotIterationLimit;
      } else {
        const JuliaColours& colours = job.julia.colours;
        value = count < iterations ? ((colours.first + colours.step * count) % 256 + 256) % 256 : colours.inside;
      }
      out[i + lane] = static_cast<std::int16_t>(value);
    }
  }
}

// The cores this process may run on (fewer than the machine's under taskset or a container).
unsigned UsableCores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

std::vector<std::vector<std::int16_t>> RenderPictures(const std::vector<PictureJob>& jobs, unsigned threads) {
  std::vector<std::vector<std::int16_t>> pictures(jobs.size());
  struct Task {
    std::size_t job;
    int begin, end;
  };
  std::vector<Task> tasks;
  for (std::size_t j = 0; j < jobs.size(); ++j) {
    const int samples = GeometryOf(jobs[j]).samples;
    pictures[j].assign(samples, 0);
    for (int begin = 0; begin < samples; begin += kChunk)
      tasks.push_back({j, begin, std::min(begin + kChunk, samples)});
  }

  if (threads == 0) threads = UsableCores();
  threads = std::min<unsigned>(threads, std::max<std::size_t>(tasks.size(), 1));
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t t; (t = next.fetch_add(1, std::memory_order_relaxed)) < tasks.size();)
      RenderChunk(jobs[tasks[t].job], tasks[t].begin, tasks[t].end, pictures[tasks[t].job].data());
  };
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& thread : pool) thread.join();

  // The 321st sample of a full-frame row is never seen: repeat its neighbour.
  for (std::size_t j = 0; j < jobs.size(); ++j)
    if (jobs[j].kind == PictureJob::Kind::Mandelbrot)
      for (int y = 0; y < kFullFrameHeight; ++y)
        pictures[j][y * kFullFrameWidth + 320] = pictures[j][y * kFullFrameWidth + 319];
  return pictures;
}

}  // namespace qortool
