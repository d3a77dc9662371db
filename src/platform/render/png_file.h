// Screen images as PNG files. Apart from the rest of the platform layer, so that a backend
// that never writes files can render without libpng.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/file_output.h"
#include "platform/render/screen_render.h"

namespace platform {

// How hard the encoder works on the file's size: the smallest file libpng makes by default, or
// quickly (no row filter, the lowest compression level), for the snapshots a run writes every
// time it ends. The pixels are the same.
enum class PngEffort { Smallest, Fastest };

// Text chunks to carry (tEXt, Latin-1): a keyword of 1 to 79 characters and its text.
struct PngText {
  std::string keyword, text;
};
using PngTexts = std::vector<PngText>;

// A PNG with a pHYs chunk that records the pixel aspect: palette indices when the image has
// 256 colours or fewer (4 bits a pixel for 16 or fewer), else 8-bit RGB. Throws
// std::runtime_error with libpng's own message when it cannot be made.
std::string EncodePng(const ScreenImage& image, PngEffort effort = PngEffort::Smallest, const PngTexts& texts = {});
// The same for a screen given as palette numbers, row by row: a palette PNG.
std::string EncodePng(const IndexedScreen& screen, PngEffort effort = PngEffort::Smallest, const PngTexts& texts = {});

// EncodePng, written as file_output.h writes every file. Throws std::runtime_error (one line).
void WritePng(const std::filesystem::path& path, const ScreenImage& image, AtALink links = AtALink::WriteTheTarget,
              PngEffort effort = PngEffort::Smallest, const PngTexts& texts = {});

// The current screen as the snapshot files have it (blinking characters shown, the cursor left
// out), encoded quickly by EncodeScreenRows: the pixels and text chunks of EncodePng's palette
// PNG, not its bytes.
std::string EncodeScreenPng(const PngTexts& texts = {});
// A PNG of `screen` made from its rows by a deflate of our own (screen_png.cpp).
std::string EncodeScreenRows(const IndexedScreen& screen, const PngTexts& texts = {});

}  // namespace platform
