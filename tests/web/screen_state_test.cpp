// The screen as the program hands it to the page: taken, given back, and watched for changes.
#include "platform/backends/web/screen_state.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/machine/backend.h"
#include "platform/machine/platform.h"

namespace {

using platform::video;

// Fills characters and attributes alike with a pattern that takes 256 steps to recur, as 7 is odd,
// so bytes moved by a few places would show. The cursor goes to the last cell, the edge of its
// range.
void PaintText() {
  platform::SetVideoMode(platform::VideoMode::Text);
  for (int i = 0; i < platform::kTextColumns * platform::kTextRows * 2; ++i) {
    platform::PokeByte(video.text[i], static_cast<std::uint8_t>(i * 7 + 3));
  }
  video.cursorColumn = 79;
  video.cursorRow = 24;
}

void PaintGraphics() {
  platform::SetVideoMode(platform::VideoMode::Graphics);
  for (int i = 0; i < platform::kVgaBytes; ++i) platform::PokeByte(video.vga[i], static_cast<std::uint8_t>(i * 13));
  std::uint8_t dac[platform::kDacBytes];
  // VGA colour registers hold six bits, so the values stay within 0 to 63.
  for (int i = 0; i < platform::kDacBytes; ++i) dac[i] = static_cast<std::uint8_t>(i % 64);
  platform::SetDacRegisters(dac);
  video.cursorColumn = 5;
  video.cursorRow = 6;
}

// The hardware reset between taking and restoring matters: without it a restore that did nothing
// would pass.
TEST(ScreenState, TextAndGraphicsComeBackAsTheyWere) {
  for (auto paint : {PaintText, PaintGraphics}) {
    paint();
    const std::vector<std::uint8_t> taken = platform::web::CaptureScreenState();
    platform::ResetVideoHardware();
    ASSERT_TRUE(platform::web::RestoreScreenState(taken));
    EXPECT_EQ(platform::web::CaptureScreenState(), taken);
  }
  // Graphics was painted last, so its mode and cursor must be the ones left in place.
  EXPECT_EQ(video.mode.load(), platform::VideoMode::Graphics);
  EXPECT_EQ(video.cursorColumn.load(), 5);
  EXPECT_EQ(video.cursorRow.load(), 6);
}

// Four header bytes come first: mode, cursor column, cursor row and a zero. Text adds 80 * 25 * 2
// = 4000 bytes; graphics adds 320 * 200 = 64000 pixels and 256 * 3 = 768 colour bytes.
TEST(ScreenState, TheBlockIsHeaderThenMemory) {
  PaintText();
  const auto text = platform::web::CaptureScreenState();
  ASSERT_EQ(text.size(), 4u + 4000u);
  EXPECT_EQ(text[0], 0x03);
  EXPECT_EQ(text[1], 79);
  EXPECT_EQ(text[2], 24);
  EXPECT_EQ(text[3], 0);
  EXPECT_EQ(0, std::memcmp(text.data() + 4, video.text, 4000));
  PaintGraphics();
  const auto graphics = platform::web::CaptureScreenState();
  ASSERT_EQ(graphics.size(), 4u + 64000u + 768u);
  EXPECT_EQ(graphics[0], 0x13);
  EXPECT_EQ(0, std::memcmp(graphics.data() + 4, video.vga, 64000));
  EXPECT_EQ(0, std::memcmp(graphics.data() + 4 + 64000, video.dac, 768));
}

// One way to spoil a good block. The lambdas below capture nothing, so they convert to this plain
// function pointer.
struct Damage {
  const char* what;
  void (*spoil)(std::vector<std::uint8_t>&);
};

class ScreenStateRefuses : public testing::TestWithParam<Damage> {};

// The block comes from a graphics screen but is offered to a text screen, so even a partly applied
// restore would differ from `before`.
TEST_P(ScreenStateRefuses, ABlockItDoesNotMakeAndChangesNothing) {
  PaintGraphics();
  std::vector<std::uint8_t> block = platform::web::CaptureScreenState();
  GetParam().spoil(block);
  PaintText();
  const auto before = platform::web::CaptureScreenState();
  EXPECT_FALSE(platform::web::RestoreScreenState(block));
  EXPECT_EQ(platform::web::CaptureScreenState(), before);
}

// The untouched block is 64772 bytes. 4004 would be the right size for text, but the header still
// says graphics. Column 80 and row 25 are the first values off the screen.
INSTANTIATE_TEST_SUITE_P(Blocks, ScreenStateRefuses,
                         testing::Values(Damage{"Empty", [](std::vector<std::uint8_t>& b) { b.clear(); }},
                                         Damage{"HeaderOnly", [](std::vector<std::uint8_t>& b) { b.resize(4); }},
                                         Damage{"OneByteShort", [](std::vector<std::uint8_t>& b) { b.pop_back(); }},
                                         Damage{"OneByteLong", [](std::vector<std::uint8_t>& b) { b.push_back(0); }},
                                         Damage{"TextSizeForGraphics",
                                                [](std::vector<std::uint8_t>& b) { b.resize(4004); }},
                                         Damage{"UnknownMode", [](std::vector<std::uint8_t>& b) { b[0] = 0x12; }},
                                         Damage{"ReservedByteSet", [](std::vector<std::uint8_t>& b) { b[3] = 1; }},
                                         Damage{"CursorColumnOff", [](std::vector<std::uint8_t>& b) { b[1] = 80; }},
                                         Damage{"CursorRowOff", [](std::vector<std::uint8_t>& b) { b[2] = 25; }}),
                         [](const auto& info) { return std::string(info.param.what); });

// Changed compares with what it saw at the previous call, so the first call reports the whole
// screen as new and a second one right after reports nothing.
TEST(ScreenWatcher, TellsEachChangeOnce) {
  PaintText();
  platform::web::ScreenWatcher watcher;
  EXPECT_FALSE(watcher.Changed().empty());
  EXPECT_TRUE(watcher.Changed().empty());
  // The last attribute byte. PaintText left 92 there (3999 * 7 + 3 modulo 256), so writing 0 is a
  // real change.
  platform::PokeByte(video.text[3999], 0);
  EXPECT_FALSE(watcher.Changed().empty());
  // Moving the cursor counts as a change even though no byte of text memory differs.
  video.cursorColumn = 0;
  EXPECT_FALSE(watcher.Changed().empty());
  EXPECT_TRUE(watcher.Changed().empty());

  PaintGraphics();
  EXPECT_FALSE(watcher.Changed().empty());
  std::uint8_t dac[platform::kDacBytes];
  platform::CopyDacRegisters(dac);
  // Flips the last colour byte from 63 to 62, which keeps it within six bits and differs in one
  // register alone.
  dac[767] ^= 1;
  platform::SetDacRegisters(dac);
  EXPECT_FALSE(watcher.Changed().empty());
  platform::SetDacRegisters(dac);  // the same colours again: nothing to show
  EXPECT_TRUE(watcher.Changed().empty());
}

}  // namespace
