// Screen images as PNG files. Apart from the rest of the platform layer, so that a backend
// that never writes files can render without libpng.
#pragma once

#include <filesystem>

#include "platform/screen_render.h"

namespace platform {

// Writes an 8-bit RGB PNG with a pHYs chunk that records the pixel aspect. Throws
// std::runtime_error on failure.
void WritePng(const std::filesystem::path& path, const ScreenImage& image);

}  // namespace platform
