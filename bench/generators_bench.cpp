// The two computed pictures: the whole bifurcation sweep, and the Sierpinski triangle at
// levels 0 to 12 against a plain PlotPixel loop, per pixel written.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <source_location>

#include "graphics/graphics_screen.h"
#include "pictures/bifurcation.h"
#include "pictures/sierpinski.h"
#include "platform/platform.h"

namespace {

void PlotThroughPlotPixel(std::uint16_t x, std::uint16_t y, std::uint8_t colour) { PlotPixel(x, y, colour); }

// As BifurcationDiagram sweeps, without the key wait.
void BM_BifurcationSweep(benchmark::State& state) {
  OpenGraphicsScreen();
  for (auto _ : state) {
    BifurcationState<KeptReal> v{};
    SweepBifurcation<SixByteValueArithmetic>(
        v, [](std::uint16_t x, std::uint16_t y, std::uint8_t colour) { PlotPixel(x, y, colour); });
    benchmark::DoNotOptimize(v);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 54000);
}
BENCHMARK(BM_BifurcationSweep)->Unit(benchmark::kMillisecond);

// The sweep in each extended arithmetic, whichever this build uses: the x87's, and the
// portable one with the compiler's 128-bit integers and with two 64-bit halves.
const std::source_location kHere = std::source_location::current();

template <class Soft>
struct PortableValueArithmetic {
  using Real = Soft;
  using Wide = Soft;
  static constexpr Wide kStep = Wide::FromParts({false, -8, 0xCCCCCCCCCCCCCCCD});
  static Real Store(const Wide& value) { return numeric::portable::SixByteKept(value, kHere); }
  static Wide Load(const Real& kept) { return kept; }
  static std::int32_t Round(const Wide& value) { return numeric::portable::RoundToInteger(value); }
};

#if MORVETH_HAS_X87
struct X87ValueArithmetic {
  using Real = double;
  using Wide = long double;
  static constexpr Wide kStep = 0.00625L;
  static Real Store(Wide value) { return numeric::x87::SixByteValue(value, kHere); }
  static Wide Load(Real kept) { return kept; }
  static std::int32_t Round(Wide value) { return numeric::x87::RoundToInteger(value); }
};
#endif

template <class Arithmetic>
void BM_BifurcationSweepIn(benchmark::State& state) {
  OpenGraphicsScreen();
  for (auto _ : state) {
    BifurcationState<typename Arithmetic::Real> v{};
    SweepBifurcation<Arithmetic>(v, PlotThroughPlotPixel);
    benchmark::DoNotOptimize(v);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 54000);
}
BENCHMARK(BM_BifurcationSweepIn<PortableValueArithmetic<numeric::SoftExtended>>)
    ->Name("BM_BifurcationSweepPortable")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BifurcationSweepIn<PortableValueArithmetic<numeric::BasicSoftExtended<numeric::Uint128Halves>>>)
    ->Name("BM_BifurcationSweepPortableTwoHalves")
    ->Unit(benchmark::kMillisecond);
#if MORVETH_HAS_X87
BENCHMARK(BM_BifurcationSweepIn<X87ValueArithmetic>)->Name("BM_BifurcationSweepX87")->Unit(benchmark::kMillisecond);
#endif

// The same sweep packing and unpacking the six bytes at every store and load.
void BM_BifurcationSweepThroughTheBytes(benchmark::State& state) {
  OpenGraphicsScreen();
  for (auto _ : state) {
    BifurcationState<SixByteReal> v{};
    SweepBifurcation<SixByteArithmetic>(v, PlotThroughPlotPixel);
    benchmark::DoNotOptimize(v);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 54000);
}
BENCHMARK(BM_BifurcationSweepThroughTheBytes)->Unit(benchmark::kMillisecond);

// The pixels the triangle writes: every line lights max(|dx|, |dy|) + 1 of them.
struct Corner {
  int x, y;
};
std::int16_t Mid(int p, int q) { return static_cast<std::int16_t>(static_cast<std::int16_t>(p + q) / 2); }
std::int64_t LinePixels(Corner a, Corner b) { return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y)) + 1; }
std::int64_t TrianglePixels(Corner a, Corner b, Corner c, int level) {
  if (level == 0) return LinePixels(a, b) + LinePixels(b, c) + LinePixels(c, a);
  return TrianglePixels(a, {Mid(a.x, b.x), Mid(a.y, b.y)}, {Mid(a.x, c.x), Mid(a.y, c.y)}, level - 1) +
         TrianglePixels(b, {Mid(b.x, c.x), Mid(b.y, c.y)}, {Mid(b.x, a.x), Mid(b.y, a.y)}, level - 1) +
         TrianglePixels(c, {Mid(c.x, a.x), Mid(c.y, a.y)}, {Mid(c.x, b.x), Mid(c.y, b.y)}, level - 1);
}

void BM_SierpinskiTriangle(benchmark::State& state) {
  const auto level = static_cast<std::int16_t>(state.range(0));
  OpenGraphicsScreen();
  for (auto _ : state) {
    TriangleColour = 155;
    SubdivideTriangle(160, 0, -80, 87, -80, -87, level);
    benchmark::ClobberMemory();
  }
  const std::int64_t pixels = TrianglePixels({160, 0}, {-80, 87}, {-80, -87}, level);
  state.counters["pixels"] = static_cast<double>(pixels);
  state.SetItemsProcessed(state.iterations() * pixels);
}
BENCHMARK(BM_SierpinskiTriangle)->DenseRange(0, 12)->Unit(benchmark::kMicrosecond);

}  // namespace
