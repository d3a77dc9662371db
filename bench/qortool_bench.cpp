// Rendering the standard set's seventeen pictures: on one thread with each kind of lanes
// against a plain scalar loop over the same samples (goal: at least 3x), and on two threads
// against one (goal: at least 1.8x; run under `taskset -c 0,1`). The whole set rendered and
// run-length encoded, as `qortool catalogue` does, for scale. Before measuring, every kind of
// lanes and the plain loop are checked to give the same pictures.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "catalogue.h"
#include "core_threads.h"
#include "escape_time.h"
#include "plain_escape_time.h"
#include "qor_file.h"
#include "recipes.h"

namespace {

using Pictures = std::vector<std::vector<std::int16_t>>;

const std::vector<qortool::PictureJob>& StandardJobs() {
  static const std::vector<qortool::PictureJob> jobs = [] {
    std::vector<qortool::PictureJob> list;
    for (const auto& recipe : qortool::StandardRecipes(qortool::ReadRecipes(QORTOOL_DEFAULT_RECIPES), "recipes"))
      list.push_back(recipe.job);
    return list;
  }();
  return jobs;
}

// The peer: one point after the other, the loop as it is written down.
Pictures PlainRender(const std::vector<qortool::PictureJob>& jobs) {
  Pictures pictures;
  for (const qortool::PictureJob& job : jobs) pictures.push_back(test::PlainPicture(job));
  return pictures;
}

void CheckSamePictures() {
  static bool checked = false;
  if (checked) return;
  checked = true;
  const Pictures plain = PlainRender(StandardJobs());
  for (const qortool::Lanes lanes : qortool::UsableLanes()) {
    for (const unsigned threads : {1u, 2u}) {
      if (qortool::RenderPictures(StandardJobs(), threads, lanes) != plain) {
        std::fprintf(stderr, "qortool_bench: %s lanes on %u threads give other pictures than the plain loop\n",
                     std::string(qortool::NameOf(lanes)).c_str(), threads);
        std::exit(1);
      }
    }
  }
}

void BM_RenderStandardSetPlainLoop(benchmark::State& state) {
  CheckSamePictures();
  for (auto _ : state) benchmark::DoNotOptimize(PlainRender(StandardJobs()));
}
BENCHMARK(BM_RenderStandardSetPlainLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arguments: the kind of lanes (its place in UsableLanes), the threads.
void BM_RenderStandardSet(benchmark::State& state) {
  CheckSamePictures();
  const std::vector<qortool::Lanes> usable = qortool::UsableLanes();
  if (static_cast<std::size_t>(state.range(0)) >= usable.size()) {
    state.SkipWithError("these lanes are not usable here");
    return;
  }
  const qortool::Lanes lanes = usable[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(std::string(qortool::NameOf(lanes)));
  for (auto _ : state)
    benchmark::DoNotOptimize(qortool::RenderPictures(StandardJobs(), static_cast<unsigned>(state.range(1)), lanes));
}
BENCHMARK(BM_RenderStandardSet)
    ->ArgNames({"lanes", "threads"})
    ->ArgsProduct({{0, 1, 2}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The scaling peer: work that shares nothing. Each thread takes every n-th row of the first
// pictures of the set and counts escape steps point after point into a total of its own, so
// two cores against one shows what the machine gives when nothing is shared.
void BM_TriviallyParallelPeer(benchmark::State& state) {
  const unsigned threads = static_cast<unsigned>(state.range(0));
  const std::vector<qortool::PictureJob> jobs(StandardJobs().begin(), StandardJobs().begin() + 4);
  for (auto _ : state) {
    std::atomic<unsigned> nextThread{0};
    std::atomic<long> steps{0};
    const unsigned ran = qortool::RunOnCores(threads, [&] {
      const unsigned me = nextThread.fetch_add(1);
      long mine = 0;
      for (const qortool::PictureJob& job : jobs) {
        const bool mandelbrot = job.kind == qortool::PictureJob::Kind::Mandelbrot;
        const double dx = (mandelbrot ? job.mandelbrot.width : job.julia.width) / 320.0;
        for (int y = static_cast<int>(me); y < 200; y += static_cast<int>(threads)) {
          for (int x = 0; x < 320; ++x) {
            const double re = (mandelbrot ? job.mandelbrot.centre.re : 0) + (x - 160) * dx;
            const double im = (mandelbrot ? job.mandelbrot.centre.im : 0) + (100 - y) * dx * qortool::kPixelAspect;
            mine += mandelbrot ? test::PlainEscapeCount(0, 0, re, im, job.mandelbrot.iterations)
                               : test::PlainEscapeCount(re, im, job.julia.c.re, job.julia.c.im, job.julia.iterations);
          }
        }
      }
      steps += mine;
    });
    if (ran != threads) {
      state.SkipWithError("a thread could not be started");
      break;
    }
    benchmark::DoNotOptimize(steps.load());
  }
}
BENCHMARK(BM_TriviallyParallelPeer)->ArgName("threads")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// As `qortool catalogue` makes it: rendered on every usable core and encoded.
void BM_StandardSet(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto pictures = qortool::RenderPictures(StandardJobs());
    for (const auto& samples : pictures) bytes += qortool::EncodeRuns(samples).size();
  }
  benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_StandardSet)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
