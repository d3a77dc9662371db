/*
 * Predicts the screen a picture file should give, runs the real loader on the same bytes, and
 * stops at the first difference in exit code or pixels. The two sides meet in CheckPicture:
 * ModelPicture fills an array, while Draw leaves its result in the video memory. Draw is run
 * without arguments, so the file's contents and the order must be in the globals before it starts.
 */
#include "picture_check.h"

#include <array>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "graphics/graphics_screen.h"
#include "pictures/picture_files.h"
#include "platform/machine/platform.h"
#include "platform/runtime/runtime_error.h"

namespace fuzz {

namespace {

using Screen = std::array<std::uint8_t, platform::kVgaBytes>;

MemoryFile* file;
PictureOrder order;

void Draw() {
  OpenGraphicsScreen();
  if (order == PictureOrder::FullFrame) {
    DrawFullFramePicture(file->name());
  } else {
    DrawMirroredPicture(file->name());
  }
}

void Plot(Screen& screen, std::uint16_t x, std::uint16_t y, std::uint8_t colour) {
  // The walk passes through x = 320 and rows below the screen, which have no pixel; a negative
  // coordinate becomes a large unsigned one and is dropped too.
  if (x <= 319 && y <= 199) screen[y * 320u + x] = colour;
}

// Returns false when a token is not a number (the run stops there).
bool ModelPicture(std::string_view bytes, PictureOrder order, Screen& screen) {
  TextModel text{bytes};
  std::int16_t x = 0, y = order == PictureOrder::FullFrame ? 0 : 1;
  // One pair is read even from an empty file: colour 0 and count 0, which draw nothing.
  do {
    const auto colour = text.ReadInteger();
    if (!colour) return false;
    const auto count = text.ReadInteger();
    if (!count) return false;
    text.EndLine();
    std::int16_t n = *count;
    if (order == PictureOrder::FullFrame) {
      // A row has 321 samples, the last of them off the screen: a count of 322 from x = 0 fills
      // row 0 and one pixel of row 1.
      while (n > 0 && x <= 320) {
        // Colours are stored one higher, so 199 becomes 200; from 200 up the samples are counted
        // but the pixel stays as it was.
        if (*colour < 200) Plot(screen, x, y, static_cast<std::uint8_t>(*colour + 1));
        if (x == 320) {
          x = 0;
          y = static_cast<std::int16_t>(y + 1);
        } else {
          ++x;
        }
        --n;
      }
    } else {
      // This order goes down a column, y from 1 to 100, and draws each sample twice: (10, 20) also
      // appears at (310, 180).
      while (n > 0 && y <= 100) {
        Plot(screen, x, y, static_cast<std::uint8_t>(*colour));
        Plot(screen, static_cast<std::uint16_t>(320 - x), static_cast<std::uint16_t>(200 - y),
             static_cast<std::uint8_t>(*colour));
        if (y == 100) {
          y = 1;
          x = static_cast<std::int16_t>(x + 1);
        } else {
          ++y;
        }
        --n;
      }
    }
  } while (!text.EndOfText());
  return true;
}

}  // namespace

void CheckPicture(std::string_view input, PictureOrder pictureOrder) {
  const std::string bytes = WithBufferEdge(input, ' ');
  if (!file) file = new MemoryFile;
  order = pictureOrder;
  Screen expected{};
  const bool valid = ModelPicture(bytes, order, expected);
  file->Write(bytes);
  const int code = RunWithoutKeys(Draw);
  if (code != (valid ? 0 : platform::kInvalidNumericFormat)) Fail("exit code " + std::to_string(code));
  // A run-time error message covers the top row of 8x8 characters.
  for (int i = valid ? 0 : 8 * 320; i < platform::kVgaBytes; ++i) {
    if (platform::video.vga[i] != expected[i]) {
      Fail("pixel (" + std::to_string(i % 320) + ", " + std::to_string(i / 320) + ") is " +
           std::to_string(platform::video.vga[i]) + ", the rules say " + std::to_string(expected[i]));
    }
  }
}

}  // namespace fuzz
