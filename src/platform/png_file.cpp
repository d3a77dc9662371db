#include "platform/png_file.h"

#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

namespace {

// libpng reports errors by longjmp, so nothing here changes a local variable after setjmp
// (the row buffer is sized before it; only its bytes change).
bool EncodePng(FILE* out, const ScreenImage& image) {
  std::vector<png_byte> row(static_cast<std::size_t>(image.width) * 3);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Pixels per unit across and down: their ratio is the shape of a pixel.
  png_set_pHYs(png, info, static_cast<png_uint_32>(std::lround(image.pixelAspect * 10000)), 10000,
               PNG_RESOLUTION_UNKNOWN);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
    const std::uint32_t* in = &image.pixels[static_cast<std::size_t>(y) * image.width];
    for (int x = 0; x < image.width; ++x) {
      row[3 * x] = static_cast<png_byte>(in[x] >> 16);
      row[3 * x + 1] = static_cast<png_byte>(in[x] >> 8);
      row[3 * x + 2] = static_cast<png_byte>(in[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

void WritePng(const std::filesystem::path& path, const ScreenImage& image) {
  // Written under another name first, so a reader never sees half a picture.
  const std::filesystem::path partial = path.string() + ".part" + std::to_string(::getpid());
  FILE* out = std::fopen(partial.c_str(), "wb");
  if (!out) throw std::runtime_error("cannot write " + path.string());
  const bool written = EncodePng(out, image);
  const bool closed = std::fclose(out) == 0;
  std::error_code failure;
  if (!written || !closed) {
    std::filesystem::remove(partial, failure);
    throw std::runtime_error("cannot write " + path.string());
  }
  std::filesystem::rename(partial, path, failure);
  if (failure) throw std::runtime_error("cannot write " + path.string() + ": " + failure.message());
}

}  // namespace platform
