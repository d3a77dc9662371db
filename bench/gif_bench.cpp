// A turn of the palette written as a GIF, against the time the turn takes to show: picture A
// cycled for a whole turn under the headless backend, recorded as <gif> records it (so each
// frame lasts the program's own step), then encoded, at the screen's size and enlarged.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "palette/palette_menu.h"
#include "pictures/picture_files.h"
#include "platform/backends/headless/headless_backend.h"
#include "platform/render/gif_file.h"

namespace {

const std::vector<platform::PaletteFrame>& Turn() {
  static const std::vector<platform::PaletteFrame> frames = [] {
    std::vector<platform::PaletteFrame> recorded;
    platform::headless::KeyScriptError error;
    auto script = platform::headless::KeyScript::Parse("<gif turn>s<wait 30000>x", error);
    if (!script) std::abort();
    auto backend = platform::headless::MakeHeadlessBackend(
        std::move(*script), [](const std::string&) {},
        [&](const std::string&, const std::vector<platform::PaletteFrame>& frames) { recorded = frames; });
    const platform::BackendInstalled installed(backend.get());
    platform::ResetVideoHardware();
    platform::RunProgram([] { ShowFullFramePicture(std::string(MORVETH_DATA_DIR) + "/Man.qor"); });
    if (recorded.size() != platform::PaletteRecording::kTurnFrames) std::abort();
    return recorded;
  }();
  return frames;
}

void WriteTurn(benchmark::State& state, platform::GifSize size) {
  const auto& frames = Turn();
  std::uint64_t shownMs = 0;
  for (const auto& frame : frames) shownMs += frame.milliseconds;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string gif = platform::EncodeGif(frames, size);
    bytes = gif.size();
    benchmark::DoNotOptimize(gif.data());
  }
  state.counters["shown_ms"] = static_cast<double>(shownMs);
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_WriteGifTurn(benchmark::State& state) { WriteTurn(state, platform::GifSize::Screen); }
BENCHMARK(BM_WriteGifTurn)->Unit(benchmark::kMillisecond);

void BM_WriteGifTurnEnlarged(benchmark::State& state) { WriteTurn(state, platform::GifSize::Enlarged); }
BENCHMARK(BM_WriteGifTurnEnlarged)->Unit(benchmark::kMillisecond);

}  // namespace
