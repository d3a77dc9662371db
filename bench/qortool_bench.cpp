// Making the standard set: the seventeen pictures rendered on every core and run-length
// encoded (goal: under 2 s on two cores; run under `taskset -c 0,1`).
#include <benchmark/benchmark.h>

#include "catalogue.h"
#include "escape_time.h"
#include "qor_file.h"
#include "recipes.h"

namespace {

std::vector<qortool::PictureJob> StandardJobs() {
  std::vector<qortool::PictureJob> jobs;
  for (const auto& recipe : qortool::StandardRecipes(qortool::ReadRecipes(QORTOOL_DEFAULT_RECIPES), "recipes"))
    jobs.push_back(recipe.job);
  return jobs;
}

void BM_StandardSet(benchmark::State& state) {
  const auto jobs = StandardJobs();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto pictures = qortool::RenderPictures(jobs);
    for (const auto& samples : pictures) bytes += qortool::EncodeRuns(samples).size();
  }
  benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_StandardSet)->Unit(benchmark::kMillisecond)->UseRealTime();

// One thread: how much the four-lane inner loop does on its own.
void BM_StandardSetOneThread(benchmark::State& state) {
  const auto jobs = StandardJobs();
  for (auto _ : state) benchmark::DoNotOptimize(qortool::RenderPictures(jobs, 1));
}
BENCHMARK(BM_StandardSetOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
