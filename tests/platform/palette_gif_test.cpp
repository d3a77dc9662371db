// Animated GIFs of the palette as it turns, made headless by <gif NAME> ... <gif>: read back
// with giflib, every frame is the screen's indices with the DAC of a snapshot taken at the same
// step, its delay the step's 100 ms, and the whole loops for ever.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/machine/platform.h"
#include "platform/render/palette_recording.h"
#include "platform/render/screen_render.h"
#include "support/gif_reader.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Frame `k` of `gif` against snapshot `name` in `folder`: indices (enlarged `across` x `down`)
// and colours.
void ExpectFrameIsSnapshot(const test::Gif& gif, int k, const fs::path& folder, const std::string& name, int across = 1,
                           int down = 1) {
  SCOPED_TRACE("frame " + std::to_string(k) + " against snapshot " + name);
  const std::string vga = test::ReadFile(folder / (name + ".vga"));
  const std::string dac = test::ReadFile(folder / (name + ".dac"));
  ASSERT_EQ(vga.size(), static_cast<std::size_t>(platform::kVgaBytes));
  ASSERT_EQ(dac.size(), static_cast<std::size_t>(platform::kDacBytes));
  const test::GifFrame& frame = gif.frames.at(k);
  ASSERT_EQ(frame.width, platform::kVgaWidth * across);
  ASSERT_EQ(frame.height, platform::kVgaHeight * down);
  std::vector<std::uint8_t> colours;
  for (const char level : dac) colours.push_back(platform::DacLevelToByte(static_cast<std::uint8_t>(level)));
  ASSERT_EQ(frame.colours, colours);
  std::vector<std::uint8_t> indices;
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) indices.push_back(vga[(y / down) * platform::kVgaWidth + x / across]);
  }
  ASSERT_TRUE(frame.indices == indices);
}

test::Gif ReadGifFile(const fs::path& path) {
  test::Gif gif;
  std::string why;
  EXPECT_TRUE(test::ReadGif(test::ReadFile(path), gif, why)) << path << ": " << why;
  return gif;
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
      const test::Gif gif = ReadGifFile(folder / "turn.gif");
      EXPECT_EQ(gif.width, platform::kVgaWidth);
      EXPECT_EQ(gif.height, platform::kVgaHeight);
      EXPECT_EQ(gif.aspectByte, 38) << "pixels 1.2 times as high as wide: (38 + 15) / 64 as wide as high";
      EXPECT_TRUE(gif.loopsForEver);
      ASSERT_EQ(gif.frames.size(), 256u);
      for (int k = 0; k < 256; ++k) {
        EXPECT_EQ(gif.frames[k].delay, 10) << "frame " << k;
        ExpectFrameIsSnapshot(gif, k, folder.path(), std::string("s").append(std::to_string(k + 1)));
        if (HasFatalFailure()) return;
      }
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
      {"left at once", "<Enter>ma<snap last><gif a>x", "a", 1, "last", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    test::TempDir folder;
    const auto run = RunHeadless(c.keys, folder.path());
    ASSERT_EQ(run.exitCode, 254) << run.err;
    const test::Gif gif = ReadGifFile(folder / (std::string(c.gif) + ".gif"));
    EXPECT_TRUE(gif.loopsForEver);
    ASSERT_EQ(gif.frames.size(), static_cast<std::size_t>(c.frames));
    for (int k = 0; k + 1 < c.frames; ++k) EXPECT_EQ(gif.frames[k].delay, 10) << "frame " << k;
    EXPECT_EQ(gif.frames.back().delay, c.lastDelay);
    ExpectFrameIsSnapshot(gif, c.frames - 1, folder.path(), c.lastSnapshot);
  }
}

// --gif enlarged repeats every pixel 5 x 6 times: 1600x1200 with square pixels, no colour made.
TEST(PaletteGif, EnlargedRepeatsEveryPixelFiveBySix) {
  test::TempDir folder;
  const auto run = RunHeadless("<Enter>mc3<gif big>s<wait 100><snap s1><wait 100><snap s2><gif>x", folder.path(),
                               {"--gif", "enlarged"});
  ASSERT_EQ(run.exitCode, 254) << run.err;
  const test::Gif gif = ReadGifFile(folder / "big.gif");
  EXPECT_EQ(gif.width, 1600);
  EXPECT_EQ(gif.height, 1200);
  EXPECT_EQ(gif.aspectByte, 0);
  ASSERT_EQ(gif.frames.size(), 2u);
  ExpectFrameIsSnapshot(gif, 0, folder.path(), "s1", 5, 6);
  ExpectFrameIsSnapshot(gif, 1, folder.path(), "s2", 5, 6);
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
  EXPECT_EQ(ReadGifFile(folder / "day.gif").frames.size(), 256u);
}

// Leaving a picture loads the text screen's colours a moment before the mode set is known: that
// screen is not the picture's, and is left out however late the mode set comes after it.
TEST(PaletteRecording, TheScreenOfAModeSetIsNotAFrame) {
  for (const std::uint64_t late : {0, 1, 7}) {
    SCOPED_TRACE("the mode set " + std::to_string(late) + " ms after its colours");
    platform::ResetVideoHardware();
    platform::SetVideoMode(platform::VideoMode::Graphics);
    for (int i = 0; i < platform::kVgaBytes; ++i) platform::PokeByte(platform::video.vga[i], i % 251);
    std::uint8_t dac[platform::kDacBytes];
    for (int i = 0; i < platform::kDacBytes; ++i) dac[i] = static_cast<std::uint8_t>(i % 64);
    platform::SetDacRegisters(dac);
    for (const bool stepped : {false, true}) {
      SCOPED_TRACE(stepped ? "after a step" : "at once");
      std::uint8_t first[platform::kDacBytes], last[platform::kDacBytes];
      platform::CopyDacRegisters(first);
      platform::PaletteRecording recording(1000);
      std::uint64_t now = 1000;
      if (stepped) {
        dac[0] = static_cast<std::uint8_t>(63 - dac[0]);
        platform::SetDacRegisters(dac);
        recording.DacLoaded(now += 100);
      }
      platform::CopyDacRegisters(last);
      platform::SetVideoMode(platform::VideoMode::Text);
      recording.DacLoaded(now += late);
      recording.StopAtModeSet();
      platform::SetVideoMode(platform::VideoMode::Graphics);  // the pattern back for the next round
      for (int i = 0; i < platform::kVgaBytes; ++i) platform::PokeByte(platform::video.vga[i], i % 251);
      platform::SetDacRegisters(dac);
      // What was shown, each as long as it was: the step's colours only when they were seen.
      const bool stepSeen = stepped && late > 0;
      const auto& frames = recording.Frames();
      ASSERT_EQ(frames.size(), stepSeen ? 2u : 1u);
      EXPECT_EQ(frames[0].milliseconds, stepped ? 100 : late);
      EXPECT_TRUE(std::equal(frames[0].dac.begin(), frames[0].dac.end(), first));
      if (stepSeen) {
        EXPECT_EQ(frames[1].milliseconds, late);
        EXPECT_TRUE(std::equal(frames[1].dac.begin(), frames[1].dac.end(), last));
        EXPECT_EQ(frames[1].indices, frames[0].indices) << "one copy of a picture whose palette alone changed";
      }
      for (const auto& frame : frames) {
        for (int i = 0; i < platform::kVgaBytes; i += 997) ASSERT_EQ((*frame.indices)[i], i % 251);
      }
    }
  }
  // Begun (from the window's thread) between the mode set's colours and the mode set: nothing
  // of the picture was seen.
  platform::SetVideoMode(platform::VideoMode::Text);
  platform::PaletteRecording late(5000);
  late.StopAtModeSet();
  EXPECT_TRUE(late.Frames().empty());
  platform::ResetVideoHardware();
}

}  // namespace
