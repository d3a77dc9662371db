// The six-byte store and load, the conversion to an integer and the degree functions.
#include <benchmark/benchmark.h>

#include "numeric/six_byte_real.h"

namespace {

void BM_StoreAndLoad(benchmark::State& state) {
  Extended x = 0.3L;
  for (auto _ : state) {
    x = LoadReal(StoreReal(x * x - 1.5L));  // a dependent chain, as in an orbit
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_StoreAndLoad);

void BM_SixByteValue(benchmark::State& state) {
  Extended x = 0.3L;
  for (auto _ : state) {
    x = SixByteValue(x * x - 1.5L);
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_SixByteValue);

void BM_RoundToInteger(benchmark::State& state) {
  Extended x = 118.4L;
  for (auto _ : state) {
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(RoundToInteger(x));
  }
}
BENCHMARK(BM_RoundToInteger);

void BM_CosDegrees(benchmark::State& state) {
  const SixByteReal degrees = StoreReal(120.0L);
  for (auto _ : state) {
    SixByteReal d = degrees;
    benchmark::DoNotOptimize(d);
    benchmark::DoNotOptimize(CosDegrees(d));
  }
}
BENCHMARK(BM_CosDegrees);

}  // namespace
