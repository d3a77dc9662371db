// An animated GIF read back with giflib, for the tests of the palette's GIFs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test {

struct GifFrame {
  int width = 0, height = 0;
  std::vector<std::uint8_t> indices;  // width * height
  std::vector<std::uint8_t> colours;  // the frame's colour table, red, green, blue
  int delay = -1;                     // hundredths of a second; -1 without a graphics control block
};

struct Gif {
  int width = 0, height = 0;
  int aspectByte = 0;
  bool loopsForEver = false;  // a NETSCAPE2.0 block with a count of 0
  std::vector<GifFrame> frames;
};

// False, and why, when giflib cannot read it.
bool ReadGif(const std::string& bytes, Gif& gif, std::string& why);

}  // namespace test
