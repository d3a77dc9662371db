// One step of colour cycling as the window sees it: rotate the table, upload it to the DAC,
// and turn the DAC into display colours.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "palette/palette_table.h"
#include "platform/machine/platform.h"
#include "platform/render/screen_render.h"

namespace {

void BM_RotateUploadConvert(benchmark::State& state) {
  ClearPalette(PaletteTable);
  SetRampPalette(PaletteTable);
  std::uint8_t levels[platform::kDacBytes];
  std::uint8_t display[platform::kDacBytes];  // 256 × red, green, blue, 0..255
  for (auto _ : state) {
    RotatePaletteDown(PaletteTable);
    platform::CopyDacRegisters(levels);
    for (int i = 0; i < platform::kDacBytes; ++i) display[i] = platform::DacLevelToByte(levels[i]);
    benchmark::DoNotOptimize(display);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RotateUploadConvert);

}  // namespace
