// Screenshots for the README as the window shows the screen: each snapshot PNG (720x400 text
// or 320x200 graphics, pixels taller than wide) scaled without smoothing to 640x480, the 4:3
// of the monitor, and laid side by side in rows.
//   tile43 OUTPUT.png COLUMNS INPUT.png...
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr int kWidth = 640, kHeight = 480, kGap = 8;
constexpr std::uint8_t kBackground[3] = {24, 24, 24};

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

bool Fail(const std::string& message) {
  std::fprintf(stderr, "tile43: %s\n", message.c_str());
  return false;
}

bool Read(const char* path, Image& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path)) return Fail(std::string("cannot read ") + path);
  png.format = PNG_FORMAT_RGB;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.rgb.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) {
    png_image_free(&png);
    return Fail(std::string("cannot read ") + path);
  }
  return true;
}

// Nearest neighbour, as the window scales: output pixel x takes input pixel x * w / W.
void Place(const Image& in, Image& out, int left, int top) {
  for (int y = 0; y < kHeight; ++y) {
    const int sy = y * in.height / kHeight;
    for (int x = 0; x < kWidth; ++x) {
      const int sx = x * in.width / kWidth;
      const std::uint8_t* from = &in.rgb[(static_cast<std::size_t>(sy) * in.width + sx) * 3];
      std::uint8_t* to = &out.rgb[(static_cast<std::size_t>(top + y) * out.width + left + x) * 3];
      to[0] = from[0];
      to[1] = from[1];
      to[2] = from[2];
    }
  }
}

// Written under another name and renamed, so the file is whole or absent.
bool Write(const std::filesystem::path& path, const Image& image) {
  const std::filesystem::path partial = path.string() + ".part" + std::to_string(::getpid());
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  const bool written = png_image_write_to_file(&png, partial.c_str(), 0, image.rgb.data(), 0, nullptr) != 0;
  std::error_code error;
  if (written) std::filesystem::rename(partial, path, error);
  if (!written || error) {
    std::filesystem::remove(partial, error);
    return Fail("cannot write " + path.string());
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int columns = argc >= 4 ? std::atoi(argv[2]) : 0;
  if (argc < 4 || columns < 1) {
    Fail("usage: tile43 OUTPUT.png COLUMNS INPUT.png...");
    return 64;
  }
  const int count = argc - 3;
  const int across = std::min(columns, count), down = (count + columns - 1) / columns;
  Image out;
  out.width = across * kWidth + (across - 1) * kGap;
  out.height = down * kHeight + (down - 1) * kGap;
  out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
  for (std::size_t i = 0; i < out.rgb.size(); ++i) out.rgb[i] = kBackground[i % 3];
  for (int i = 0; i < count; ++i) {
    Image in;
    if (!Read(argv[3 + i], in)) return 66;
    Place(in, out, (i % columns) * (kWidth + kGap), (i / columns) * (kHeight + kGap));
  }
  return Write(argv[1], out) ? 0 : 73;
}
