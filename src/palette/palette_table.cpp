/*
 * Fills, rotates and uploads the 256-colour table that the palette menu works on. Clearing and the
 * presets change only the table passed in, so nothing shows until UploadPalette runs; the
 * rotations call it themselves. Both band presets take their levels from BandLevel.
 */
#include "palette/palette_table.h"

#include <cstring>

#include "numeric/six_byte_real.h"
#include "platform/machine/platform.h"

PaletteColours PaletteTable{};

void ClearPalette(PaletteColours& table) { table.fill(PaletteEntry{0, 0, 0}); }

void UploadPalette(const PaletteColours& table) {
  // The source block is a copy taken now, so the table may change while the DAC is loaded.
  std::uint8_t block[platform::kDacBytes];
  std::memcpy(block, table.data(), sizeof block);
  platform::SetDacRegisters(block);
}

std::uint8_t BandLevel(int k) {
  // 1.8 as its nearest extended value; no product lies halfway between two integers anyway.
  constexpr Extended kStep = ExtendedConstant(0xE666666666666666, 0);
  // The cast wraps modulo 256, so a negative k is valid: -116 gives -208.8, rounds to -209 and
  // becomes 47.
  return static_cast<std::uint8_t>(RoundToInteger(Extended(k) * kStep));
}

void SetRampPalette(PaletteColours& table) {
  for (std::uint8_t i = 0; i < 64; ++i) {
    table[i] = {i, i, i};
    table[64 + i] = {i, 0, 0};
    table[128 + i] = {0, i, 0};
    table[192 + i] = {0, 0, i};
  }
}

void SetBandPalette(PaletteColours& table) {
  // Band b lights the channels of the bits of b + 1: red 4, green 2, blue 1.
  for (int band = 0; band < 7; ++band) {
    const int channels = band + 1;
    // Levels climb from 50 to 113; seven bands of 36 end at index 251, leaving 252 to 255
    // untouched.
    for (int t = 0; t < 36; ++t) {
      const std::uint8_t level = BandLevel(t + 28);
      table[36 * band + t] = {static_cast<std::uint8_t>(channels & 4 ? level : 0),
                              static_cast<std::uint8_t>(channels & 2 ? level : 0),
                              static_cast<std::uint8_t>(channels & 1 ? level : 0)};
    }
  }
}

void SetInterleavedRampPalette(PaletteColours& table) {
  for (std::uint8_t j = 0; j < 64; ++j) {
    table[2 * j] = {j, j, j};
    table[2 * j + 1] = {j, 0, 0};
    table[128 + 2 * j] = {0, j, 0};
    table[129 + 2 * j] = {0, 0, j};
  }
}

void SetInterleavedBandPalette(PaletteColours& table) {
  // The index modulo 4 picks the hue, and the offsets shift one slope: at j = 44 cyan is 0, blue
  // 130.
  for (int j = 0; j < 64; ++j) {
    const std::uint8_t cyan = BandLevel(j - 44);
    const std::uint8_t magenta = BandLevel(j - 116);
    const std::uint8_t blue = BandLevel(j + 28);
    const std::uint8_t green = BandLevel(j - 8);
    table[4 * j] = {0, cyan, cyan};
    table[4 * j + 1] = {magenta, 0, magenta};
    table[4 * j + 2] = {0, 0, blue};
    table[4 * j + 3] = {0, green, 0};
  }
}

void RotatePaletteDown(PaletteColours& table) {
  const PaletteEntry first = table[0];
  // Ascending, so each entry is read before it is overwritten.
  for (int p = 1; p <= 255; ++p) table[p - 1] = table[p];
  table[255] = first;
  UploadPalette(table);
}

void RotatePaletteUp(PaletteColours& table) {
  const PaletteEntry last = table[255];
  // Descending, because an ascending copy would spread entry 0 over the whole table.
  for (int p = 255; p >= 1; --p) table[p] = table[p - 1];
  table[0] = last;
  UploadPalette(table);
}
