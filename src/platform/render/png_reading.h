// The text chunks of a PNG file, read without decoding its pixels: how a saved screen tells the
// program the keys that lead to it.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/render/png_file.h"

namespace platform {

// Whether `bytes` begin as a PNG file does.
bool LooksLikePng(std::string_view bytes);

// What is wrong with a picture: libpng's own words, or what is missing.
class PngReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The text chunks (tEXt, zTXt, iTXt) before the picture's data, none longer than `longestText`
// bytes. Throws PngReadError when the file is no PNG, is cut short or damaged before its data,
// or holds a longer text.
PngTexts ReadPngTexts(std::string_view bytes, std::size_t longestText);

}  // namespace platform
