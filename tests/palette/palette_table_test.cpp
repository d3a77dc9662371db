/*
 * Checks the palette presets, the rounding behind the band colours, clearing, uploading and
 * rotation by comparing the 256-entry table with the DAC in platform::video. The table keeps whole
 * bytes while the DAC keeps their low six bits, so expected DAC values are masked with 63. The DAC
 * is global state shared between tests, which is why the fixture resets it before each of its
 * tests. Tables start out with distinct entries, so a colour that is lost, misplaced or left
 * uncleared shows up in the comparison.
 */
#include "palette/palette_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

#include "platform/machine/backend.h"
#include "platform/machine/platform.h"

// Found by GoogleTest through the entry's own namespace.
void PrintTo(const PaletteEntry& e, std::ostream* out) {
  *out << "(" << int{e.red} << ", " << int{e.green} << ", " << int{e.blue} << ")";
}

namespace {

using Preset = void (*)(PaletteColours&);

// The DAC is a flat byte array, three bytes per entry in the order red, green, blue, so entry 255
// is read from bytes 765 to 767. The index must lie in 0 to 255.
PaletteEntry DacEntry(int index) {
  const std::uint8_t* dac = platform::video.dac;
  return {dac[3 * index], dac[3 * index + 1], dac[3 * index + 2]};
}

// A table with no two entries alike and every byte non-zero.
PaletteColours DistinctTable() {
  PaletteColours table;
  for (int i = 0; i < 256; ++i) {
    // Red alone already tells the entries apart. Entry 0 is (0, 255, 165) and entry 255 is (255,
    // 0, 90); the rotation tests rely on these two when they check the colour that wraps round.
    table[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i ^ 0xA5)};
  }
  return table;
}

struct PresetCase {
  const char* what;
  Preset preset;
  int index;
  PaletteEntry stored;  // in the table; the DAC shows each byte's low six bits
};

// In the band names v(k) is 1.8k rounded to the nearest integer and kept as a byte: v(28) is 50.4,
// so 50, and v(-44) is -79.2, so -79, stored as 256 - 79 = 177.
const PresetCase kPresetCases[] = {
    {"ramp grey 0", SetRampPalette, 0, {0, 0, 0}},
    {"ramp grey 63", SetRampPalette, 63, {63, 63, 63}},
    {"ramp red starts black", SetRampPalette, 64, {0, 0, 0}},
    {"ramp red 63", SetRampPalette, 127, {63, 0, 0}},
    {"ramp green 63", SetRampPalette, 191, {0, 63, 0}},
    {"ramp blue 63", SetRampPalette, 255, {0, 0, 63}},
    {"band 0 blue v(28)=50", SetBandPalette, 0, {0, 0, 50}},
    {"band 0 blue v(35)=63", SetBandPalette, 7, {0, 0, 63}},
    {"band 0 blue v(36)=65", SetBandPalette, 8, {0, 0, 65}},
    {"band 0 blue v(63)=113", SetBandPalette, 35, {0, 0, 113}},
    {"band 1 green", SetBandPalette, 36, {0, 50, 0}},
    {"band 2 green and blue", SetBandPalette, 72 + 8, {0, 65, 65}},
    {"band 3 red", SetBandPalette, 108, {50, 0, 0}},
    {"band 4 red and blue", SetBandPalette, 144 + 35, {113, 0, 113}},
    {"band 5 red and green", SetBandPalette, 180, {50, 50, 0}},
    {"band 6 white", SetBandPalette, 251, {113, 113, 113}},
    {"band leaves 252 black", SetBandPalette, 252, {0, 0, 0}},
    {"band leaves 255 black", SetBandPalette, 255, {0, 0, 0}},
    {"interleaved ramp grey", SetInterleavedRampPalette, 126, {63, 63, 63}},
    {"interleaved ramp red", SetInterleavedRampPalette, 127, {63, 0, 0}},
    {"interleaved ramp green", SetInterleavedRampPalette, 254, {0, 63, 0}},
    {"interleaved ramp blue", SetInterleavedRampPalette, 255, {0, 0, 63}},
    {"interleaved ramp blue 1", SetInterleavedRampPalette, 131, {0, 0, 1}},
    {"interleaved band v(-44)=177", SetInterleavedBandPalette, 0, {0, 177, 177}},
    {"interleaved band v(-116)=47", SetInterleavedBandPalette, 1, {47, 0, 47}},
    {"interleaved band v(28)=50", SetInterleavedBandPalette, 2, {0, 0, 50}},
    {"interleaved band v(-8)=242", SetInterleavedBandPalette, 3, {0, 242, 0}},
    {"interleaved band v(19)=34", SetInterleavedBandPalette, 252, {0, 34, 34}},
    {"interleaved band v(-53)=161", SetInterleavedBandPalette, 253, {161, 0, 161}},
    {"interleaved band v(91)=164", SetInterleavedBandPalette, 254, {0, 0, 164}},
    {"interleaved band v(55)=99", SetInterleavedBandPalette, 255, {0, 99, 0}},
};

class PaletteTableTest : public ::testing::Test {
 protected:
  // Starts each test from the same video state, so that nothing an earlier test uploaded can
  // satisfy an expectation here.
  void SetUp() override { platform::ResetVideoHardware(); }
};

TEST_F(PaletteTableTest, PresetEntriesInTableAndDac) {
  for (const PresetCase& c : kPresetCases) {
    SCOPED_TRACE(c.what);
    PaletteColours table = DistinctTable();
    // The clear must come before the preset: the band preset does not fill entries 252 to 255, and
    // without it entry 252 would still hold (252, 3, 89) instead of black.
    ClearPalette(table);
    c.preset(table);
    UploadPalette(table);
    EXPECT_EQ(table[c.index], c.stored);
    // The table value and the DAC value can differ: a stored 113 shows as 113 & 63 = 49.
    const PaletteEntry shown = {static_cast<std::uint8_t>(c.stored.red & 63),
                                static_cast<std::uint8_t>(c.stored.green & 63),
                                static_cast<std::uint8_t>(c.stored.blue & 63)};
    EXPECT_EQ(DacEntry(c.index), shown);
  }
}

// k × 1.8 = 9k/5 exactly, and 9k mod 5 is never 2.5, so the nearest integer has an exact
// integer form; every k the presets use must agree with it.
TEST(BandLevelTest, AgreesWithExactRoundingOverAllPresetArguments) {
  for (int k = -116; k <= 91; ++k) {
    const int twice = 18 * k + 5;  // 2 × (9k/5) × 5 + 5, floor-divided by 10 below
    // C++ division truncates toward zero, so negative values need their own branch to get the
    // floor. For k = 28, 509 / 10 gives 50; for k = -44, twice is -787 and -((787 + 9) / 10) gives
    // -79, which the cast turns into 177.
    const int nearest = (twice >= 0 ? twice / 10 : -((-twice + 9) / 10));
    EXPECT_EQ(BandLevel(k), static_cast<std::uint8_t>(nearest)) << "k = " << k;
  }
}

TEST_F(PaletteTableTest, ClearPaletteZeroesAllBytes) {
  PaletteColours table = DistinctTable();
  ClearPalette(table);
  const PaletteColours zero{};
  EXPECT_EQ(table, zero);
}

TEST_F(PaletteTableTest, UploadSendsAll768BytesInOneCall) {
  PaletteColours table = DistinctTable();
  // The counter is compared with its value just before the upload, so changes counted earlier do
  // not matter. A rise of exactly one means the whole table went out as one change.
  const std::uint32_t before = platform::video.dacChanges.load();
  UploadPalette(table);
  EXPECT_EQ(platform::video.dacChanges.load(), before + 1);
  // Reading the table as flat bytes relies on entries being three bytes each without padding, in
  // the same colour order as the DAC.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(table.data());
  for (int i = 0; i < platform::kDacBytes; ++i) {
    ASSERT_EQ(platform::video.dac[i], bytes[i] & 63) << "byte " << i;
  }
}

TEST_F(PaletteTableTest, RotateDownMovesEachColourOneIndexLower) {
  const PaletteColours before = DistinctTable();
  PaletteColours table = before;
  RotatePaletteDown(table);
  for (int p = 0; p < 256; ++p) ASSERT_EQ(table[p], before[(p + 1) % 256]) << p;
  // Entry 0 has wrapped round to 255 and shows as (0, 63, 37). The test never calls UploadPalette,
  // so this also proves that the rotation uploads the table itself.
  EXPECT_EQ(DacEntry(255), (PaletteEntry{0, 255 & 63, 0xA5 & 63}));
}

TEST_F(PaletteTableTest, RotateUpMovesEachColourOneIndexHigher) {
  const PaletteColours before = DistinctTable();
  PaletteColours table = before;
  RotatePaletteUp(table);
  for (int p = 0; p < 256; ++p) ASSERT_EQ(table[p], before[(p + 255) % 256]) << p;
  // The old entry 255, (255, 0, 90), has wrapped round to index 0 and shows as (63, 0, 26), again
  // without a separate upload.
  EXPECT_EQ(DacEntry(0), (PaletteEntry{255 & 63, 0, (255 ^ 0xA5) & 63}));
}

// The steps down run first, then the steps up; each pair of counts must bring the table back to
// where it started.
struct RotationIdentity {
  const char* what;
  int down;
  int up;
};

TEST_F(PaletteTableTest, RotationIdentities) {
  const RotationIdentity cases[] = {
      {"256 steps down", 256, 0},
      {"256 steps up", 0, 256},
      {"down then up", 1, 1},
      {"100 down then 100 up", 100, 100},
  };
  for (const RotationIdentity& c : cases) {
    SCOPED_TRACE(c.what);
    const PaletteColours before = DistinctTable();
    PaletteColours table = before;
    for (int i = 0; i < c.down; ++i) RotatePaletteDown(table);
    for (int i = 0; i < c.up; ++i) RotatePaletteUp(table);
    EXPECT_EQ(table, before);
  }
}

}  // namespace
