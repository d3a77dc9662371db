// Animated GIFs of the palette as it turns, made headless by <gif NAME> ... <gif>: read back
// with giflib, every frame is the screen's indices with the DAC of a snapshot taken at the same
// step, its delay the step's 100 ms, and the whole loops for ever.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine/platform.h"
#include "platform/render/screen_render.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

struct ReadState {
  const std::string* bytes;
  std::size_t at = 0;
};

int ReadFromString(GifFileType* gif, GifByteType* into, int length) {
  auto* state = static_cast<ReadState*>(gif->UserData);
  const std::size_t n = std::min<std::size_t>(length, state->bytes->size() - state->at);
  std::memcpy(into, state->bytes->data() + state->at, n);
  state->at += n;
  return static_cast<int>(n);
}

struct CloseDecoder {
  void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};
using Decoded = std::unique_ptr<GifFileType, CloseDecoder>;

// The whole GIF, or a failed test.
Decoded Decode(const std::string& bytes, ReadState& state) {
  state.bytes = &bytes;
  int error = 0;
  Decoded gif(DGifOpen(&state, ReadFromString, &error));
  EXPECT_TRUE(gif) << GifErrorString(error);
  if (gif && DGifSlurp(gif.get()) != GIF_OK) {
    ADD_FAILURE() << GifErrorString(gif->Error);
    return nullptr;
  }
  return gif;
}

bool LoopsForEver(const GifFileType* gif) {
  if (gif->ImageCount == 0) return false;
  const SavedImage& first = gif->SavedImages[0];
  for (int i = 0; i + 1 < first.ExtensionBlockCount; ++i) {
    const ExtensionBlock& block = first.ExtensionBlocks[i];
    const ExtensionBlock& next = first.ExtensionBlocks[i + 1];
    if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
        std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && next.ByteCount == 3 && next.Bytes[0] == 1) {
      return next.Bytes[1] == 0 && next.Bytes[2] == 0;
    }
  }
  return false;
}

int DelayOf(GifFileType* gif, int image) {
  GraphicsControlBlock control{};
  if (DGifSavedExtensionToGCB(gif, image, &control) != GIF_OK) return -1;
  return control.DelayTime;
}

// Frame `image` against snapshot `name` in `folder`: indices (enlarged `across` x `down`) and
// colours.
void ExpectFrameIsSnapshot(const GifFileType* gif, int image, const fs::path& folder, const std::string& name,
                           int across = 1, int down = 1) {
  SCOPED_TRACE("frame " + std::to_string(image) + " against snapshot " + name);
  const std::string vga = test::ReadFile(folder / (name + ".vga"));
  const std::string dac = test::ReadFile(folder / (name + ".dac"));
  ASSERT_EQ(vga.size(), static_cast<std::size_t>(platform::kVgaBytes));
  ASSERT_EQ(dac.size(), static_cast<std::size_t>(platform::kDacBytes));
  const SavedImage& frame = gif->SavedImages[image];
  ASSERT_EQ(frame.ImageDesc.Width, platform::kVgaWidth * across);
  ASSERT_EQ(frame.ImageDesc.Height, platform::kVgaHeight * down);
  const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(map->ColorCount, platform::kDacRegisters);
  for (int i = 0; i < platform::kDacRegisters; ++i) {
    const GifColorType c = map->Colors[i];
    ASSERT_EQ(c.Red, platform::DacLevelToByte(static_cast<std::uint8_t>(dac[3 * i]))) << "colour " << i;
    ASSERT_EQ(c.Green, platform::DacLevelToByte(static_cast<std::uint8_t>(dac[3 * i + 1]))) << "colour " << i;
    ASSERT_EQ(c.Blue, platform::DacLevelToByte(static_cast<std::uint8_t>(dac[3 * i + 2]))) << "colour " << i;
  }
  const int width = platform::kVgaWidth * across;
  for (int y = 0; y < platform::kVgaHeight * down; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto expected = static_cast<GifByteType>(vga[(y / down) * platform::kVgaWidth + x / across]);
      ASSERT_EQ(frame.RasterBits[static_cast<std::size_t>(y) * width + x], expected) << "pixel " << x << "," << y;
    }
  }
}

test::ProcessResult RunHeadless(const std::string& keys, const fs::path& folder,
                                const std::vector<std::string>& more = {}) {
  std::vector<std::string> arguments = {"--headless", "--dir",       MORVETH_DATA_DIR, "--keys",
                                        keys,         "--snapshots", folder.string()};
  arguments.insert(arguments.end(), more.begin(), more.end());
  return test::RunMorveth(arguments, folder);
}

// Picture A in each preset, recorded from the first step of a cycle: a whole turn of 256
// frames, frame k the screen after k + 1 steps (the first step is taken at once), when a key
// typed 100 ms later finds the next step done.
TEST(PaletteGif, AWholeTurnInEveryPresetIsTheScreenAtEveryStep) {
  for (const char* preset : {"1", "2", "3", "4"}) {
    for (const char* direction : {"s", "r"}) {
      SCOPED_TRACE(std::string("preset ") + preset + ", cycle " + direction);
      test::TempDir folder;
      std::string keys = std::string("<Enter>ma") + preset + "<gif turn>" + direction;
      for (int step = 1; step <= 256; ++step) keys += "<wait 100><snap s" + std::to_string(step) + ">";
      keys += "<wait 300>x";
      const auto run = RunHeadless(keys, folder.path());
      ASSERT_EQ(run.exitCode, 254) << run.err;
      ReadState state;
      const std::string bytes = test::ReadFile(folder / "turn.gif");
      const Decoded gif = Decode(bytes, state);
      ASSERT_TRUE(gif);
      EXPECT_EQ(gif->SWidth, platform::kVgaWidth);
      EXPECT_EQ(gif->SHeight, platform::kVgaHeight);
      EXPECT_EQ(gif->AspectByte, 38) << "pixels 1.2 times as high as wide: (38 + 15) / 64 as wide as high";
      EXPECT_TRUE(LoopsForEver(gif.get()));
      ASSERT_EQ(gif->ImageCount, 256);
      for (int k = 0; k < 256; ++k) {
        EXPECT_EQ(DelayOf(gif.get(), k), 10) << "frame " << k;
        ExpectFrameIsSnapshot(gif.get(), k, folder.path(), std::string("s").append(std::to_string(k + 1)));
        if (HasFatalFailure()) return;
      }
      // The picture is compressed once: the file is the picture and a colour table a frame.
      EXPECT_LT(bytes.size(), 256u * (768 + 20) + 2 * 256 * 16000u);
    }
  }
}

// A recording ends at <gif>, at the next <gif NAME>, when the picture is left and when the run
// ends, and holds exactly the steps shown until then, the last one as long as it was shown.
TEST(PaletteGif, AnEarlyStopHasExactlyTheStepsShown) {
  struct Case {
    const char* label;
    std::string keys;
    const char* gif;
    int frames;
    const char* lastSnapshot;
    int lastDelay;
  };
  const Case cases[] = {
      {"stopped by <gif>", "<Enter>ma<gif a>s<wait 1000><snap last><gif><wait 500>x", "a", 10, "last", 10},
      {"stopped by another", "<Enter>ma<gif a>s<wait 700><snap last><gif b><wait 500>x", "a", 7, "last", 10},
      {"the one after it", "<Enter>ma<gif a>s<wait 700><gif b><wait 500><snap last>x", "b", 5, "last", 10},
      {"stopped by leaving", "<Enter>ma<gif a>s<wait 250><snap last>x", "a", 3, "last", 10},
      {"a preset, then still", "<Enter>ma<gif a>2<wait 1234><snap last>x", "a", 1, "last", 123},
      {"stopped at once", "<Enter>ma<snap last><gif a><gif>x", "a", 1, "last", 1},
      {"ended with the run", "<Enter>mb<gif a>4<snap last>", "a", 1, "last", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    test::TempDir folder;
    const auto run = RunHeadless(c.keys, folder.path());
    ASSERT_EQ(run.exitCode, 254) << run.err;
    ReadState state;
    const std::string bytes = test::ReadFile(folder / (std::string(c.gif) + ".gif"));
    const Decoded gif = Decode(bytes, state);
    ASSERT_TRUE(gif);
    EXPECT_TRUE(LoopsForEver(gif.get()));
    ASSERT_EQ(gif->ImageCount, c.frames);
    for (int k = 0; k + 1 < c.frames; ++k) EXPECT_EQ(DelayOf(gif.get(), k), 10) << "frame " << k;
    EXPECT_EQ(DelayOf(gif.get(), c.frames - 1), c.lastDelay);
    ExpectFrameIsSnapshot(gif.get(), c.frames - 1, folder.path(), c.lastSnapshot);
  }
}

// --gif enlarged repeats every pixel 5 x 6 times: 1600x1200 with square pixels, no colour made.
TEST(PaletteGif, EnlargedRepeatsEveryPixelFiveBySix) {
  test::TempDir folder;
  const auto run = RunHeadless("<Enter>mc3<gif big>s<wait 100><snap s1><wait 100><snap s2><gif>x", folder.path(),
                               {"--gif", "enlarged"});
  ASSERT_EQ(run.exitCode, 254) << run.err;
  ReadState state;
  const std::string bytes = test::ReadFile(folder / "big.gif");
  const Decoded gif = Decode(bytes, state);
  ASSERT_TRUE(gif);
  EXPECT_EQ(gif->SWidth, 1600);
  EXPECT_EQ(gif->SHeight, 1200);
  EXPECT_EQ(gif->AspectByte, 0);
  ASSERT_EQ(gif->ImageCount, 2);
  ExpectFrameIsSnapshot(gif.get(), 0, folder.path(), "s1", 5, 6);
  ExpectFrameIsSnapshot(gif.get(), 1, folder.path(), "s2", 5, 6);
}

// A recording needs a picture on the screen; asked for on the text screen, the run ends as a
// snapshot that cannot be written does, and writes nothing.
TEST(PaletteGif, OnTheTextScreenItEndsTheRun) {
  test::TempDir folder;
  const auto run = RunHeadless("<Enter><gif menu>x", folder.path());
  EXPECT_EQ(run.exitCode, 74);
  EXPECT_EQ(run.err, "morveth: cannot record menu.gif: no picture is on the screen\n");
  EXPECT_EQ(test::Listing(folder.path()), std::vector<std::string>{});
}

// Whole turns of a long wait are passed over only while nothing records: a recording of a
// wait of a day still ends after its whole turn, and the run still ends at once after it.
TEST(PaletteGif, ALongWaitStillRecordsOneTurn) {
  test::TempDir folder;
  const auto run = RunHeadless("<Enter>md<gif day>s<wait 86400000>x", folder.path());
  ASSERT_EQ(run.exitCode, 254) << run.err;
  ReadState state;
  const std::string bytes = test::ReadFile(folder / "day.gif");
  const Decoded gif = Decode(bytes, state);
  ASSERT_TRUE(gif);
  EXPECT_EQ(gif->ImageCount, 256);
}

}  // namespace
