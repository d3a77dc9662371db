// Draws the program's icon, the whole Mandelbrot set on a rounded dark square, at every size
// a desktop asks for, and the pixels the window sets as its own icon as C++.
//   icongen ICONS_DIR OUTPUT.cpp
// writes ICONS_DIR/NxN/apps/morveth.png for N = 16, 32, 48, 64, 128, 256, and OUTPUT.cpp with
// the 64x64 picture in RGBA bytes.
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kSizes[] = {16, 32, 48, 64, 128, 256};
constexpr int kWindowIconSize = 64;
constexpr int kSamples = 6;  // per pixel across and down
constexpr int kIterations = 256;

struct Rgba {
  double r = 0, g = 0, b = 0, a = 0;
};

// Escaped points run from deep blue through the program's cyan to white at the rim of the set.
Rgba Outside(double t) {
  t = std::clamp(t, 0.0, 1.0);
  const double r = std::pow(t, 3.0), g = std::pow(t, 1.6), b = 0.25 + 0.75 * std::pow(t, 0.6);
  return {r, g, b, 1};
}

// One sample at (u, v) in 0..1 over the icon's square.
Rgba Sample(double u, double v) {
  // The rounded square: corners of a fifth of the side.
  constexpr double kRadius = 0.2;
  const double qx = std::max(std::abs(u - 0.5) - (0.5 - kRadius), 0.0);
  const double qy = std::max(std::abs(v - 0.5) - (0.5 - kRadius), 0.0);
  if (qx * qx + qy * qy > kRadius * kRadius) return {};
  // The whole set, a little larger than the square's middle.
  const double cr = -0.72 + (u - 0.5) * 2.75, ci = (0.5 - v) * 2.75;
  double zr = 0, zi = 0;
  for (int n = 0; n < kIterations; ++n) {
    const double zr2 = zr * zr, zi2 = zi * zi;
    if (zr2 + zi2 > 256.0) {
      // A smooth count, so the bands do not show at small sizes.
      const double smooth = n + 1 - std::log2(std::log2(zr2 + zi2) / 2);
      return Outside(std::log1p(smooth) / std::log1p(40.0));
    }
    zi = 2 * zr * zi + ci;
    zr = zr2 - zi2 + cr;
  }
  return {0, 0, 0, 1};
}

std::vector<std::uint8_t> Draw(int size) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      Rgba sum;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const Rgba s = Sample((x + (sx + 0.5) / kSamples) / size, (y + (sy + 0.5) / kSamples) / size);
          sum.r += s.r * s.a;
          sum.g += s.g * s.a;
          sum.b += s.b * s.a;
          sum.a += s.a;
        }
      }
      std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * size + x) * 4];
      const double alpha = sum.a / (kSamples * kSamples);
      auto level = [&](double c) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(c / std::max(sum.a, 1e-9), 0.0, 1.0) * 255));
      };
      p[0] = level(sum.r);
      p[1] = level(sum.g);
      p[2] = level(sum.b);
      p[3] = static_cast<std::uint8_t>(std::lround(alpha * 255));
      if (p[3] == 0) p[0] = p[1] = p[2] = 0;
    }
  }
  return pixels;
}

bool Fail(const std::string& message) {
  std::fprintf(stderr, "icongen: %s\n", message.c_str());
  return false;
}

bool EncodePng(std::FILE* out, int size, const std::vector<std::uint8_t>& pixels) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < size; ++y) png_write_row(png, &pixels[static_cast<std::size_t>(y) * size * 4]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Written under another name and renamed, so the file is whole or absent.
template <typename Writer>
bool WriteWhole(const fs::path& path, Writer write) {
  const fs::path partial = path.string() + ".part" + std::to_string(::getpid());
  std::FILE* out = std::fopen(partial.string().c_str(), "wb");
  if (!out) return Fail("cannot write " + partial.string());
  const bool written = write(out);
  const bool closed = std::fclose(out) == 0;
  std::error_code error;
  if (written && closed) fs::rename(partial, path, error);
  if (!written || !closed || error) {
    fs::remove(partial, error);
    return Fail("cannot write " + path.string());
  }
  return true;
}

bool WriteSource(const fs::path& path, const std::vector<std::uint8_t>& pixels) {
  return WriteWhole(path, [&](std::FILE* out) {
    std::string text = "// Made by icongen: the window's icon, " + std::to_string(kWindowIconSize) + "x" +
                       std::to_string(kWindowIconSize) +
                       " RGBA.\n#include \"platform/backends/window/icon.h\"\n\n"
                       "namespace platform::window {\n\nconst unsigned char kIconPixels[kIconSize * kIconSize * 4] = {";
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      text += (i % 16 == 0) ? "\n    " : " ";
      text += std::to_string(pixels[i]) + ",";
    }
    text += "\n};\n\n}  // namespace platform::window\n";
    return std::fwrite(text.data(), 1, text.size(), out) == text.size();
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    Fail("usage: icongen ICONS_DIR OUTPUT.cpp");
    return 64;
  }
  const fs::path icons = argv[1];
  for (const int size : kSizes) {
    const std::vector<std::uint8_t> pixels = Draw(size);
    const fs::path folder = icons / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return Fail("cannot make " + folder.string() + ": " + error.message()), 73;
    if (!WriteWhole(folder / "morveth.png", [&](std::FILE* out) { return EncodePng(out, size, pixels); })) return 73;
    if (size == kWindowIconSize && !WriteSource(argv[2], pixels)) return 73;
  }
  return 0;
}
