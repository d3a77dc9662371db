// The two computed pictures: the whole bifurcation sweep, and the Sierpinski triangle at every
// level against the plain recursion drawing it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <source_location>

#include "graphics/draw_line.h"
#include "graphics/graphics_screen.h"
#include "pictures/bifurcation.h"
#include "pictures/sierpinski.h"
#include "platform/machine/platform.h"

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

// The peer: the plain recursion, every outline drawn with DrawLine through PlotPixel.
std::uint16_t plainColour;
std::int16_t Mid(std::int16_t p, std::int16_t q) {
  return static_cast<std::int16_t>(static_cast<std::int16_t>(p + q) / 2);
}
void PlainSubdivide(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t x3,
                    std::int16_t y3, int level) {
  if (level == 0) {
    const auto colour = static_cast<std::uint8_t>(plainColour);
    auto sx = [](std::int16_t x) { return static_cast<std::int16_t>(160 + x); };
    auto sy = [](std::int16_t y) { return static_cast<std::int16_t>(100 - y); };
    DrawLine(sx(x1), sy(y1), sx(x2), sy(y2), colour);
    DrawLine(sx(x2), sy(y2), sx(x3), sy(y3), colour);
    DrawLine(sx(x3), sy(y3), sx(x1), sy(y1), colour);
    return;
  }
  PlainSubdivide(x1, y1, Mid(x1, x2), Mid(y1, y2), Mid(x1, x3), Mid(y1, y3), level - 1);
  PlainSubdivide(x2, y2, Mid(x2, x3), Mid(y2, y3), Mid(x2, x1), Mid(y2, y1), level - 1);
  PlainSubdivide(x3, y3, Mid(x3, x1), Mid(y3, y1), Mid(x3, x2), Mid(y3, y2), level - 1);
  plainColour = static_cast<std::uint16_t>(level * 36 + 35);
}

void BM_SierpinskiPlainRecursion(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  OpenGraphicsScreen();
  for (auto _ : state) {
    plainColour = 155;
    PlainSubdivide(160, 0, -80, 87, -80, -87, level);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SierpinskiPlainRecursion)->DenseRange(0, 12)->Unit(benchmark::kMicrosecond);

// The program's triangle at every level up to 20 and some deeper ones, up to the deepest.
void BM_SierpinskiTriangle(benchmark::State& state) {
  const auto level = static_cast<std::int16_t>(state.range(0));
  OpenGraphicsScreen();
  for (auto _ : state) {
    TriangleColour = 155;
    SubdivideTriangle(160, 0, -80, 87, -80, -87, level);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SierpinskiTriangle)
    ->DenseRange(0, 20)
    ->Arg(32)
    ->Arg(64)
    ->Arg(128)
    ->Arg(256)
    ->Arg(kDeepestTriangleLevel)
    ->Unit(benchmark::kMicrosecond);

// Every level from 0 to the deepest, one after the other: the mean is the figure.
void BM_SierpinskiEveryLevel(benchmark::State& state) {
  OpenGraphicsScreen();
  for (auto _ : state) {
    for (int level = 0; level <= kDeepestTriangleLevel; ++level) {
      TriangleColour = 155;
      SubdivideTriangle(160, 0, -80, 87, -80, -87, static_cast<std::int16_t>(level));
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * (kDeepestTriangleLevel + 1));
}
BENCHMARK(BM_SierpinskiEveryLevel)->Unit(benchmark::kMillisecond);

}  // namespace
