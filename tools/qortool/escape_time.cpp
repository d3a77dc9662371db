#include "escape_time.h"

#include <algorithm>
#include <atomic>

#include "core_threads.h"

namespace qortool {
namespace {

// Samples a thread takes at a time: large enough that two threads seldom write next to each
// other (their kernels slow down by a fifth at 512), small enough to share out the last ones.
constexpr int kChunk = 4096;

int SamplesOf(const PictureJob& job) {
  return job.kind == PictureJob::Kind::Mandelbrot ? kFullFrameWidth * kFullFrameHeight
                                                  : kMirroredWidth * kMirroredHeight;
}

struct Chunk {
  int job;
  int begin, end;
};

// The samples of all jobs for one thread, a chunk at a time from a counter all threads share.
// What their escape counts show goes straight into the pictures.
class PictureFeed final : public EscapeFeed {
 public:
  PictureFeed(const std::vector<PictureJob>& jobs, const std::vector<std::vector<std::int16_t>>& values,
              const std::vector<Chunk>& chunks, std::atomic<std::size_t>& next,
              std::vector<std::vector<std::int16_t>>& pictures)
      : jobs_(jobs), values_(values), chunks_(chunks), next_(next), pictures_(pictures), points_(kChunk) {}

  bool Next(EscapeBatch& batch) override {
    const std::size_t c = next_.fetch_add(1, std::memory_order_relaxed);
    if (c >= chunks_.size()) return false;
    const Chunk& chunk = chunks_[c];
    const PictureJob& job = jobs_[chunk.job];
    const bool mandelbrot = job.kind == PictureJob::Kind::Mandelbrot;
    const Complex centre = mandelbrot ? job.mandelbrot.centre : Complex{};
    const double dx = (mandelbrot ? job.mandelbrot.width : job.julia.width) / 320.0;
    const double dy = dx * kPixelAspect;
    // Sample i of the job's order at its screen point; the screen centre is (160, 100).
    for (int i = chunk.begin; i < chunk.end; ++i) {
      const int x = mandelbrot ? i % kFullFrameWidth : i / kMirroredHeight;
      const int y = mandelbrot ? i / kFullFrameWidth : 1 + i % kMirroredHeight;
      const double re = centre.re + (x - 160) * dx;
      const double im = centre.im + (100 - y) * dy;
      points_[i - chunk.begin] =
          mandelbrot ? EscapePoint{0, 0, re, im} : EscapePoint{re, im, job.julia.c.re, job.julia.c.im};
    }
    batch.points = points_.data();
    batch.out = pictures_[chunk.job].data() + chunk.begin;
    batch.values = values_[chunk.job].data();
    batch.size = chunk.end - chunk.begin;
    batch.limit = mandelbrot ? job.mandelbrot.iterations : job.julia.iterations;
    return true;
  }

 private:
  const std::vector<PictureJob>& jobs_;
  const std::vector<std::vector<std::int16_t>>& values_;
  const std::vector<Chunk>& chunks_;
  std::atomic<std::size_t>& next_;
  std::vector<std::vector<std::int16_t>>& pictures_;
  std::vector<EscapePoint> points_;  // 128 KB, kept off the threads' stacks
};

// What the loaders read for each escape count 0..limit: the count or 200 (full frame), a
// palette index (mirrored).
std::vector<std::int16_t> ValuesOfCounts(const PictureJob& job) {
  const int limit = job.kind == PictureJob::Kind::Mandelbrot ? job.mandelbrot.iterations : job.julia.iterations;
  // Counts run from 0 to the limit inclusive, hence one more entry. A negative limit still gets
  // the entry for count 0.
  std::vector<std::int16_t> values(static_cast<std::size_t>(std::max(limit, 0)) + 1);
  for (int count = 0; count < static_cast<int>(values.size()); ++count) {
    int value;
    if (job.kind == PictureJob::Kind::Mandelbrot) {
      // A count equal to the limit means the point stayed. With 50 iterations, count 49 is stored
      // as 49 but 50 as 200.
      value = count < job.mandelbrot.iterations ? count : kMandelbrotIterationLimit;
    } else {
      const JuliaColours& colours = job.julia.colours;
      // With first 1 and step 4, count 100 gives 401 % 256 = 145.
      value =
          count < job.julia.iterations ? ((colours.first + colours.step * count) % 256 + 256) % 256 : colours.inside;
    }
    values[count] = static_cast<std::int16_t>(value);
  }
  return values;
}

}  // namespace

std::vector<std::vector<std::int16_t>> RenderPictures(const std::vector<PictureJob>& jobs, unsigned threads,
                                                      std::optional<Lanes> lanes) {
  const Lanes kind = lanes.value_or(UsableLanes().back());
  std::vector<std::vector<std::int16_t>> pictures(jobs.size()), values;
  std::vector<Chunk> chunks;
  for (std::size_t j = 0; j < jobs.size(); ++j) {
    values.push_back(ValuesOfCounts(jobs[j]));
    const int samples = SamplesOf(jobs[j]);
    // Pictures get their full size before any thread starts, because the kernel writes through raw
    // pointers into them.
    pictures[j].assign(samples, 0);
    // A full frame has 64200 samples: 125 whole chunks and a last one of 200.
    for (int begin = 0; begin < samples; begin += kChunk)
      chunks.push_back({static_cast<int>(j), begin, std::min(begin + kChunk, samples)});
  }

  if (threads == 0) threads = UsableCores();
  // More threads than chunks would find nothing to do. With no jobs, one thread still runs and its
  // feed ends at once.
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(chunks.size(), 1)));
  std::atomic<std::size_t> next{0};
  // The feed is made inside the work, so each thread has its own point buffer. RunOnCores returns
  // only when all threads are done, so the pictures are complete below.
  RunOnCores(threads, [&] {
    PictureFeed feed(jobs, values, chunks, next, pictures);
    RunEscapeKernel(feed, kind);
  });

  // The 321st sample of a full-frame row is never seen: repeat its neighbour.
  for (std::size_t j = 0; j < jobs.size(); ++j) {
    if (jobs[j].kind == PictureJob::Kind::Mandelbrot)
      for (int y = 0; y < kFullFrameHeight; ++y)
        pictures[j][y * kFullFrameWidth + 320] = pictures[j][y * kFullFrameWidth + 319];
  }
  return pictures;
}

}  // namespace qortool
