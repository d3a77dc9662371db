// PlotPixel over a whole screen against plain byte stores of the same 64,000 colours.
//
// The screen size is hidden from the optimiser in every variant, as it is in a picture whose
// coordinates come from a file, so the bound test of PlotPixel is measured rather than proved
// away; each screen ends with a ClobberMemory so no variant can drop or merge screens.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "graphics/graphics_screen.h"
#include "platform/machine/platform.h"

namespace {

void BM_PlotPixelFullScreen(benchmark::State& state) {
  OpenGraphicsScreen();
  std::uint16_t width = 320;
  std::uint16_t height = 200;
  benchmark::DoNotOptimize(width);
  benchmark::DoNotOptimize(height);
  std::uint8_t shade = 0;
  for (auto _ : state) {
    for (std::uint16_t y = 0; y < height; ++y) {
      for (std::uint16_t x = 0; x < width; ++x) PlotPixel(x, y, static_cast<std::uint8_t>(x + y + shade));
    }
    ++shade;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * platform::kVgaBytes);
}
BENCHMARK(BM_PlotPixelFullScreen);

// The same colours stored straight into video memory: plain stores, nothing but the loop.
// Inlined, it is compiled with the options of the benchmark that calls it.
[[gnu::always_inline]] inline void StoreScreens(benchmark::State& state) {
  std::uint8_t* screen = platform::video.vga;
  int width = 320;
  int height = 200;
  benchmark::DoNotOptimize(screen);
  benchmark::DoNotOptimize(width);
  benchmark::DoNotOptimize(height);
  std::uint8_t shade = 0;
  for (auto _ : state) {
    for (int y = 0; y < height; ++y) {
      std::uint8_t* row = screen + y * width;
      for (int x = 0; x < width; ++x) row[x] = static_cast<std::uint8_t>(x + y + shade);
    }
    ++shade;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * platform::kVgaBytes);
}

// One store per byte, as a picture drawn pixel by pixel does; the vector form packs 16 bytes
// into a store, which no pixel-by-pixel drawing can.
[[gnu::optimize("no-tree-vectorize")]] void BM_ByteStoreLoop(benchmark::State& state) { StoreScreens(state); }
BENCHMARK(BM_ByteStoreLoop);

// For scale only: the same loop as the compiler packs it.
void BM_ByteStoreLoopVectorised(benchmark::State& state) { StoreScreens(state); }
BENCHMARK(BM_ByteStoreLoopVectorised);

}  // namespace
