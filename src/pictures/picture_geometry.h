// How the samples of a stored picture file (".qor") fill the screen: what the program draws and
// what qortool writes.
#pragma once

#include <cstdint>

namespace picture_geometry {

// Full frame: rows of 321 samples from (0, 0), the last of each beyond the screen's right edge,
// for the 200 rows of the screen. A sample below kDrawnBelow shows as index v + 1; one of
// kDrawnBelow or more leaves the pixel alone.
inline constexpr std::uint32_t kFullFrameRowLength = 321;
inline constexpr std::uint32_t kFullFrameRows = 200;
inline constexpr std::int16_t kDrawnBelow = 200;

// Mirrored: columns of 100 samples from (0, 1), for columns 0..320; each sample is drawn at
// (x, y) and again at (kMirrorX - x, kMirrorY - y).
inline constexpr std::uint32_t kMirroredColumnLength = 100;
inline constexpr std::uint32_t kMirroredColumns = 321;
inline constexpr int kMirrorX = 320;
inline constexpr int kMirrorY = 200;

}  // namespace picture_geometry
