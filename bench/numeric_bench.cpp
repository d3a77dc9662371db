// The six-byte store and load, the conversion to an integer and the degree functions, with the
// Extended of this build; and the extended arithmetic itself, the x87's against the portable
// one (with the compiler's 128-bit integers and with two 64-bit halves).
#include <benchmark/benchmark.h>

#include <source_location>

#include "numeric/six_byte_real.h"

namespace {

void BM_StoreAndLoad(benchmark::State& state) {
  Extended x = 0.3;
  for (auto _ : state) {
    x = LoadReal(StoreReal(x * x - 1.5));  // a dependent chain, as in an orbit
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_StoreAndLoad);

void BM_SixByteValue(benchmark::State& state) {
  Extended x = 0.3;
  for (auto _ : state) {
    x = SixByteValue(x * x - 1.5);
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_SixByteValue);

void BM_RoundToInteger(benchmark::State& state) {
  Extended x = 118.4;
  for (auto _ : state) {
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(RoundToInteger(x));
  }
}
BENCHMARK(BM_RoundToInteger);

void BM_CosDegrees(benchmark::State& state) {
  const SixByteReal degrees = StoreReal(120);
  for (auto _ : state) {
    SixByteReal d = degrees;
    benchmark::DoNotOptimize(d);
    benchmark::DoNotOptimize(CosDegrees(d));
  }
}
BENCHMARK(BM_CosDegrees);

// One step of an orbit, x := x * x + c kept as a six-byte value, in each arithmetic.
const std::source_location kHere = std::source_location::current();

template <class Soft>
void BM_OrbitStepPortable(benchmark::State& state) {
  Soft x = 0.3;
  const Soft c = -1.5;
  for (auto _ : state) {
    x = numeric::portable::SixByteKept(x * x + c, kHere);
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_OrbitStepPortable<numeric::SoftExtended>)->Name("BM_OrbitStepPortable");
BENCHMARK(BM_OrbitStepPortable<numeric::BasicSoftExtended<numeric::Uint128Halves>>)
    ->Name("BM_OrbitStepPortableTwoHalves");

template <class Soft>
void BM_RoundToIntegerPortable(benchmark::State& state) {
  Soft x = 118.4;
  for (auto _ : state) {
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(numeric::portable::RoundToInteger(x));
  }
}
BENCHMARK(BM_RoundToIntegerPortable<numeric::SoftExtended>)->Name("BM_RoundToIntegerPortable");

#if MORVETH_HAS_X87
void BM_OrbitStepX87(benchmark::State& state) {
  double x = 0.3;
  const long double c = -1.5L;
  for (auto _ : state) {
    x = numeric::x87::SixByteValue(static_cast<long double>(x) * x + c, kHere);
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_OrbitStepX87);

void BM_RoundToIntegerX87(benchmark::State& state) {
  long double x = 118.4L;
  for (auto _ : state) {
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(numeric::x87::RoundToInteger(x));
  }
}
BENCHMARK(BM_RoundToIntegerX87);
#endif

}  // namespace
