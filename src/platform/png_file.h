// Screen images as PNG files. Apart from the rest of the platform layer, so that a backend
// that never writes files can render without libpng.
#pragma once

#include <filesystem>
#include <string>

#include "platform/file_output.h"
#include "platform/screen_render.h"

namespace platform {

// An 8-bit RGB PNG with a pHYs chunk that records the pixel aspect. Throws std::runtime_error
// with libpng's own message when it cannot be made.
std::string EncodePng(const ScreenImage& image);

// EncodePng, written as file_output.h writes every file. Throws std::runtime_error (one line).
void WritePng(const std::filesystem::path& path, const ScreenImage& image, AtALink links = AtALink::WriteTheTarget);

}  // namespace platform
