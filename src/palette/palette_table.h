// The program's one copy of the 256 colours, and the four presets of the palette menu. The
// table is changed here and only takes effect on the screen when it is uploaded to the DAC.
#pragma once

#include <array>
#include <cstdint>

// One colour: three DAC levels. The DAC keeps the low six bits of each byte; presets 2 and 4
// store bytes of 64 and above as they are.
struct PaletteEntry {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
  bool operator==(const PaletteEntry&) const = default;
};
using PaletteColours = std::array<PaletteEntry, 256>;
static_assert(sizeof(PaletteColours) == 768, "the table is uploaded as 768 bytes");

extern PaletteColours PaletteTable;

// All 768 bytes become 0.
void ClearPalette(PaletteColours& table);
// Sends a copy of the whole table to the DAC in one call: all 256 colours change together.
void UploadPalette(const PaletteColours& table);

// The presets write only their own entries; callers clear the table first.
void SetRampPalette(PaletteColours& table);             // key 1
void SetBandPalette(PaletteColours& table);             // key 2
void SetInterleavedRampPalette(PaletteColours& table);  // key 3
void SetInterleavedBandPalette(PaletteColours& table);  // key 4

// Each index takes the colour of the next higher index (255 that of 0); then uploads.
void RotatePaletteDown(PaletteColours& table);
// Each index takes the colour of the next lower index (0 that of 255); then uploads.
void RotatePaletteUp(PaletteColours& table);

// The level of the band presets: k × 1.8 rounded to nearest in extended precision, as its low
// byte (so v(36) = 65 and v(-8) = 242).
std::uint8_t BandLevel(int k);
