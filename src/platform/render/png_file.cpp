#include "platform/render/png_file.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

namespace {

png_color ToPngColour(std::uint32_t argb) {
  return {static_cast<png_byte>(argb >> 16), static_cast<png_byte>(argb >> 8), static_cast<png_byte>(argb)};
}

// A screen has few colours (16 on the text screen, at most 256 on the graphics screen): as
// palette indices, four bits or eight a pixel, its file takes a third or less of the work.
struct Indexed {
  std::vector<png_color> palette;
  std::vector<std::uint8_t> indices;  // one a pixel
  int depth = 8;
};

// False when the image has more than 256 colours.
bool ToPalette(const ScreenImage& image, Indexed& indexed) {
  constexpr std::size_t kSlots = 1024;  // open addressing, at most a quarter full
  std::vector<std::uint32_t> colourAt(kSlots);
  std::vector<int> indexAt(kSlots, -1);
  indexed.indices.resize(image.pixels.size());
  std::uint32_t last = 0;
  int lastIndex = -1;
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const std::uint32_t colour = image.pixels[i] & 0xFFFFFFu;
    if (colour != last || lastIndex < 0) {
      std::size_t slot = (colour * 2654435761u) >> 22;  // the top ten bits
      while (indexAt[slot] >= 0 && colourAt[slot] != colour) slot = (slot + 1) % kSlots;
      if (indexAt[slot] < 0) {
        if (indexed.palette.size() == 256) return false;
        colourAt[slot] = colour;
        indexAt[slot] = static_cast<int>(indexed.palette.size());
        indexed.palette.push_back(ToPngColour(colour));
      }
      last = colour;
      lastIndex = indexAt[slot];
    }
    indexed.indices[i] = static_cast<std::uint8_t>(lastIndex);
  }
  indexed.depth = indexed.palette.size() <= 16 ? 4 : 8;
  return true;
}

// What the encoder writes: `height` rows of `width` pixels, palette numbers of `depth` bits
// (4 or 8) into `palette`, or 8-bit RGB when there is none; `fill` makes row y's bytes.
struct PngRows {
  int width = 0, height = 0;
  double pixelAspect = 1.0;
  std::vector<png_color> palette;
  int depth = 8;
  std::function<void(int y, png_byte* row)> fill;
  const PngTexts* texts = nullptr;
};

// Palette numbers, one a byte, packed as `depth` bits each.
void Pack(const std::uint8_t* numbers, int width, int depth, png_byte* row) {
  if (depth == 8) {
    std::copy_n(numbers, width, row);
    return;
  }
  const int pairs = width / 2;
  for (int i = 0; i < pairs; ++i) row[i] = static_cast<png_byte>((numbers[2 * i] << 4) | numbers[2 * i + 1]);
  if (width % 2) row[pairs] = static_cast<png_byte>(numbers[width - 1] << 4);
}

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
// (the row buffer is made before it; only its bytes change).
bool Encode(Encoding& encoding, const PngRows& rows, PngEffort effort, std::vector<png_text>& texts) {
  std::vector<png_byte> row(static_cast<std::size_t>(rows.width) * 3);
  const bool palette = !rows.palette.empty();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &encoding, OnError, OnWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &encoding, Append, Flush);
  png_set_IHDR(png, info, rows.width, rows.height, palette ? rows.depth : 8,
               palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (palette) png_set_PLTE(png, info, rows.palette.data(), static_cast<int>(rows.palette.size()));
  if (effort == PngEffort::Fastest) {
    // One fast filter, the lowest level and little memory for zlib: less to do and fewer fresh
    // pages to touch, which a short run feels most.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 1);
    png_set_compression_mem_level(png, 1);
    png_set_compression_window_bits(png, 12);
  }
  // Pixels per unit across and down: their ratio is the shape of a pixel.
  png_set_pHYs(png, info, static_cast<png_uint_32>(std::lround(rows.pixelAspect * 10000)), 10000,
               PNG_RESOLUTION_UNKNOWN);
  if (!texts.empty()) png_set_text(png, info, texts.data(), static_cast<int>(texts.size()));
  png_write_info(png, info);
  for (int y = 0; y < rows.height; ++y) {
    rows.fill(y, row.data());
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The chunks as libpng takes them, pointing into `rows`.
std::vector<png_text> TextChunks(const PngRows& rows) {
  std::vector<png_text> texts(rows.texts ? rows.texts->size() : 0);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const PngText& text = (*rows.texts)[i];
    texts[i].compression = PNG_TEXT_COMPRESSION_NONE;
    texts[i].key = const_cast<png_charp>(text.keyword.c_str());
    texts[i].text = const_cast<png_charp>(text.text.c_str());
    texts[i].text_length = text.text.size();
  }
  return texts;
}

std::string EncodeRows(const PngRows& rows, PngEffort effort) {
  Encoding encoding;
  std::vector<png_text> texts = TextChunks(rows);
  if (!Encode(encoding, rows, effort, texts)) {
    throw std::runtime_error("cannot make a PNG picture: " +
                             (encoding.error.empty() ? std::string("out of memory") : encoding.error));
  }
  return std::move(encoding.bytes);
}

}  // namespace

std::string EncodePng(const ScreenImage& image, PngEffort effort, const PngTexts& texts) {
  PngRows rows{image.width, image.height, image.pixelAspect, {}, 8, {}, &texts};
  Indexed indexed;
  if (ToPalette(image, indexed)) {
    rows.palette = indexed.palette;
    rows.depth = indexed.depth;
    rows.fill = [&](int y, png_byte* row) {
      Pack(&indexed.indices[static_cast<std::size_t>(y) * image.width], image.width, rows.depth, row);
    };
  } else {
    rows.fill = [&](int y, png_byte* row) {
      const std::uint32_t* in = &image.pixels[static_cast<std::size_t>(y) * image.width];
      for (int x = 0; x < image.width; ++x) {
        row[3 * x] = static_cast<png_byte>(in[x] >> 16);
        row[3 * x + 1] = static_cast<png_byte>(in[x] >> 8);
        row[3 * x + 2] = static_cast<png_byte>(in[x]);
      }
    };
  }
  return EncodeRows(rows, effort);
}

std::string EncodePng(const IndexedScreen& screen, PngEffort effort, const PngTexts& texts) {
  PngRows rows{screen.Width(), screen.Height(), screen.PixelAspect(), {}, screen.Palette().size() <= 16 ? 4 : 8, {},
               &texts};
  for (const std::uint32_t colour : screen.Palette()) rows.palette.push_back(ToPngColour(colour));
  std::vector<std::uint8_t> numbers(static_cast<std::size_t>(screen.Width()));
  rows.fill = [&](int y, png_byte* row) {
    screen.Row(y, numbers.data());
    Pack(numbers.data(), screen.Width(), rows.depth, row);
  };
  return EncodeRows(rows, effort);
}

void WritePng(const std::filesystem::path& path, const ScreenImage& image, AtALink links, PngEffort effort,
              const PngTexts& texts) {
  WriteWholeFile(path, EncodePng(image, effort, texts), links);
}

// Here rather than beside EncodeScreenRows: a program that writes snapshots then has the rest of
// this file too, which the window's module takes from it.
std::string EncodeScreenPng(const PngTexts& texts) { return EncodeScreenRows(IndexedScreen(true, false), texts); }

}  // namespace platform
