/*
 * Turns the current video memory into an RGB picture and writes such a picture to disk as a PNG.
 * RenderScreen picks the text or graphics path by the mode; both give rows from the top, three
 * bytes a pixel, with the pixel shape recorded beside them. WritePng passes that buffer row by row
 * to libpng through a temporary file, and reports failure by an exception.
 */
#include "platform/screen_image.h"

#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/fonts.h"
#include "platform/platform.h"

namespace platform {

namespace {

constexpr int kCellWidth = 9;
constexpr int kCellHeight = 16;
constexpr int kCursorFirstLine = 13;  // the VGA's default underline cursor: scan lines 13 and 14
constexpr int kCursorLastLine = 14;

RgbImage RenderText(bool blinkVisible, bool cursorVisible) {
  RgbImage image;
  image.width = kTextColumns * kCellWidth;
  image.height = kTextRows * kCellHeight;
  // 720 by 400 pixels on a 4:3 screen give (3 / 400) / (4 / 720) = 1.35: a pixel is taller than it
  // is wide.
  image.pixelAspect = (3.0 / image.height) / (4.0 / image.width);
  image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
  const int cursorColumn = video.cursorColumn.load();
  const int cursorRow = video.cursorRow.load();
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const int cell = (row * kTextColumns + column) * 2;
      const std::uint8_t c = PeekByte(video.text[cell]);
      const std::uint8_t attribute = PeekByte(video.text[cell + 1]);
      const std::uint8_t* fg = kTextColours[attribute & 15];
      // Bits 4 to 6 are the background and bit 7 is the blink flag, so 0x9F is colour 15 on 1,
      // blinking.
      const std::uint8_t* bg = kTextColours[(attribute >> 4) & 7];
      const bool hidden = (attribute & 0x80) && !blinkVisible;
      const bool lineGraphic = c >= 0xC0 && c <= 0xDF;  // these repeat column 8 into column 9
      for (int y = 0; y < kCellHeight; ++y) {
        const std::uint8_t bits = kFont8x16[c][y];
        const bool cursorLine = cursorVisible && column == cursorColumn && row == cursorRow &&
                                y >= kCursorFirstLine && y <= kCursorLastLine;
        std::uint8_t* out = &image.rgb[((row * kCellHeight + y) * image.width + column * kCellWidth) * 3];
        for (int x = 0; x < kCellWidth; ++x) {
          // The font has eight dots a line, the highest bit leftmost. The ninth column is
          // background except for line graphics, whose horizontal strokes must join the next cell.
          const bool on = x < 8 ? (bits & (0x80 >> x)) != 0 : (lineGraphic && (bits & 1));
          const std::uint8_t* colour = cursorLine || (on && !hidden) ? fg : bg;
          out[3 * x] = colour[0];
          out[3 * x + 1] = colour[1];
          out[3 * x + 2] = colour[2];
        }
      }
    }
  }
  return image;
}

RgbImage RenderGraphics() {
  RgbImage image;
  image.width = kVgaWidth;
  image.height = kVgaHeight;
  image.pixelAspect = (3.0 / image.height) / (4.0 / image.width);
  image.rgb.resize(static_cast<std::size_t>(kVgaBytes) * 3);
  std::uint8_t dac[kDacBytes];
  CopyDacRegisters(dac);
  std::uint8_t colours[kDacBytes];
  // Converting the table once leaves the pixel loop a lookup: index 5 reads bytes 15 to 17.
  for (int i = 0; i < kDacBytes; ++i) colours[i] = DacLevelToByte(dac[i]);
  for (int i = 0; i < kVgaBytes; ++i) {
    const int index = PeekByte(video.vga[i]);
    image.rgb[3 * i] = colours[3 * index];
    image.rgb[3 * i + 1] = colours[3 * index + 1];
    image.rgb[3 * i + 2] = colours[3 * index + 2];
  }
  return image;
}

}  // namespace

RgbImage RenderScreen(bool blinkVisible, bool cursorVisible) {
  return video.mode.load() == VideoMode::Graphics ? RenderGraphics() : RenderText(blinkVisible, cursorVisible);
}

namespace {

// libpng reports errors by longjmp, so nothing here keeps state across setjmp.
bool EncodePng(FILE* out, const RgbImage& image) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // A libpng error in a later call jumps back here with a nonzero value, so one branch frees the
  // structs after failed creation and failed writing alike.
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
    png_write_row(png, const_cast<png_bytep>(&image.rgb[static_cast<std::size_t>(y) * image.width * 3]));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

void WritePng(const std::filesystem::path& path, const RgbImage& image) {
  // Written under another name first, so a reader never sees half a picture.
  const std::filesystem::path partial = path.string() + ".part" + std::to_string(::getpid());
  FILE* out = std::fopen(partial.c_str(), "wb");
  if (!out) throw std::runtime_error("cannot write " + path.string());
  const bool written = EncodePng(out, image);
  // fclose writes out what is still buffered, so a full disk may show only here. It runs even
  // after a failed encoding, to release the file.
  const bool closed = std::fclose(out) == 0;
  std::error_code failure;
  if (!written || !closed) {
    // The error_code form does not throw, so a failed removal cannot take the place of the write
    // error.
    std::filesystem::remove(partial, failure);
    throw std::runtime_error("cannot write " + path.string());
  }
  // The temporary name is in the same folder as the target, so the rename puts the whole file in
  // place in one step.
  std::filesystem::rename(partial, path, failure);
  if (failure) throw std::runtime_error("cannot write " + path.string() + ": " + failure.message());
}

}  // namespace platform
