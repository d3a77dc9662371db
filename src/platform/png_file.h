// Screen images as PNG files. Apart from the rest of the platform layer, so that a backend
// that never writes files can render without libpng.
#pragma once

#include <filesystem>

#include "platform/screen_render.h"

namespace platform {

// How hard the writer works on the file's size: the smallest file libpng makes by default, or
// quickly (no row filter, the lowest compression level), for the snapshots a run writes every
// time it ends. The pixels are the same.
enum class PngEffort { Smallest, Fastest };

// Writes a PNG with a pHYs chunk that records the pixel aspect: palette indices when the image
// has 256 colours or fewer (4 bits a pixel for 16 or fewer), else 8-bit RGB. Throws
// std::runtime_error on failure.
void WritePng(const std::filesystem::path& path, const ScreenImage& image, PngEffort effort = PngEffort::Smallest);
// The same for a screen given as palette numbers, row by row: a palette PNG.
void WritePng(const std::filesystem::path& path, const IndexedScreen& screen, PngEffort effort = PngEffort::Smallest);

// The current screen as the snapshot files have it: blinking characters shown, the cursor left
// out, written quickly.
void WriteScreenPng(const std::filesystem::path& path);

}  // namespace platform
