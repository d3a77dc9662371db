/*
 * Collects the text chunks that stand before a PNG's pixel data, from bytes already in memory.
 * ReadPngTexts checks the signature, then lets libpng pull the bytes through Take, which moves a
 * position kept in Reading. An error inside libpng goes through OnError, which keeps the message
 * and jumps back to the setjmp, where it becomes a PngReadError.
 */
#include "platform/render/png_reading.h"

#include <png.h>

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

constexpr std::size_t kSignatureBytes = 8;
constexpr png_uint_32 kLargestSide = 1 << 14;  // far above any screen we save

struct Reading {
  std::string_view bytes;
  std::size_t at = 0;
  std::string error;
};

void Take(png_structp png, png_bytep data, png_size_t length) {
  auto* reading = static_cast<Reading*>(png_get_io_ptr(png));
  // `at` never passes the size, so the subtraction cannot wrap; png_error does not return, so
  // nothing is copied past the end.
  if (reading->bytes.size() - reading->at < length) png_error(png, "the file ends too soon");
  std::memcpy(data, reading->bytes.data() + reading->at, length);
  reading->at += length;
}

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  static_cast<Reading*>(png_get_error_ptr(png))->error = message ? message : "unknown error";
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

}  // namespace

bool LooksLikePng(std::string_view bytes) {
  return bytes.size() >= kSignatureBytes &&
         png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, kSignatureBytes) == 0;
}

PngTexts ReadPngTexts(std::string_view bytes, std::size_t longestText) {
  if (!LooksLikePng(bytes)) throw PngReadError("not a PNG picture");
  Reading reading{bytes, 0, {}};
  PngTexts texts;
  bool tooLong = false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reading, OnError, OnWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Errors from the libpng calls below land here too, so the structures are freed before the
  // exception is thrown, and it never passes through libpng's own frames.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    throw PngReadError("a damaged PNG picture: " +
                       (reading.error.empty() ? std::string("out of memory") : reading.error));
  }
  png_set_read_fn(png, &reading, Take);
  png_set_user_limits(png, kLargestSide, kLargestSide);
  // A text chunk may be as long as the longest text (and a little for its keyword); a
  // damaged one is an error, not something to pass over.
  png_set_chunk_malloc_max(png, static_cast<png_alloc_size_t>(longestText) + 1024);
  png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
  png_set_benign_errors(png, 0);
  // Stops at the first image data chunk, so no pixels are decompressed.
  png_read_info(png, info);
  png_textp found = nullptr;
  const int count = png_get_text(png, info, &found, nullptr);
  for (int i = 0; i < count; ++i) {
    // libpng keeps the length of an iTXt text in a field of its own.
    const std::size_t length =
        found[i].compression == PNG_ITXT_COMPRESSION_NONE || found[i].compression == PNG_ITXT_COMPRESSION_zTXt
            ? found[i].itxt_length
            : found[i].text_length;
    if (length > longestText) {
      // Only noted here: the throw waits until the structures are destroyed.
      tooLong = true;
      break;
    }
    // Copied, because `found` points into memory that goes with `info`.
    texts.push_back({found[i].key, std::string(found[i].text, length)});
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (tooLong) throw PngReadError("a text chunk longer than " + std::to_string(longestText) + " bytes");
  return texts;
}

}  // namespace platform
