#include "platform/png_file.h"

#include <png.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

namespace {

struct Encoding {
  std::string bytes;
  std::string error;  // libpng's message, when it gave up
};

void Append(png_structp png, png_bytep data, png_size_t length) {
  auto* encoding = static_cast<Encoding*>(png_get_io_ptr(png));
  bool full = false;
  try {
    encoding->bytes.append(reinterpret_cast<const char*>(data), length);
  } catch (const std::bad_alloc&) {
    full = true;  // no exception may pass through libpng: it is told outside the handler
  }
  if (full) png_error(png, "out of memory");
}

void Flush(png_structp) {}

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  static_cast<Encoding*>(png_get_error_ptr(png))->error = message ? message : "unknown error";
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}  // nothing that concerns a picture we make

// libpng reports errors by longjmp, so nothing here changes a local variable after setjmp
// (the row buffer is sized before it; only its bytes change).
bool Encode(Encoding& encoding, const ScreenImage& image) {
  std::vector<png_byte> row(static_cast<std::size_t>(image.width) * 3);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &encoding, OnError, OnWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &encoding, Append, Flush);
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

std::string EncodePng(const ScreenImage& image) {
  Encoding encoding;
  if (!Encode(encoding, image)) {
    throw std::runtime_error("cannot make a PNG picture: " +
                             (encoding.error.empty() ? std::string("out of memory") : encoding.error));
  }
  return std::move(encoding.bytes);
}

void WritePng(const std::filesystem::path& path, const ScreenImage& image, AtALink links) {
  WriteWholeFile(path, EncodePng(image), links);
}

}  // namespace platform
