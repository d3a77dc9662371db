// Loading the seventeen stored pictures, the drawing part of both loaders, against a plain C
// parser that reads the same files and draws the same screens (goal: within 1.2x of it).
// Before measuring, every picture is drawn both ways onto a black screen and compared.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "graphics/graphics_screen.h"
#include "pictures/picture_files.h"
#include "platform/machine/platform.h"

namespace {

struct Picture {
  const char* name;
  bool mirrored;
};

constexpr Picture kPictures[] = {
    {"Man.qor", false},      {"Electric.qor", false}, {"Seahorse.qor", false}, {"Buds.qor", false},
    {"Whirlpol.qor", false}, {"Seaspirl.qor", false}, {"Filigree.qor", false}, {"What.qor", false},
    {"Jul0.qor", true},      {"Jul1.qor", true},      {"Jul2.qor", true},      {"Jul3.qor", true},
    {"Jul4.qor", true},      {"Jul5.qor", true},      {"Jul6.qor", true},      {"Jul7.qor", true},
    {"Jul8.qor", true},
};

std::string PathOf(const Picture& p) { return std::string(MORVETH_DATA_DIR) + "/" + p.name; }

// The peer, as a C programmer would write it for these files: the file read in large blocks,
// a token as an optional minus and decimal digits, the rest of the line skipped to its line
// feed, and each sample stored into the screen after a bounds test.
unsigned char plainScreen[64000];

struct PlainReader {
  int fd;
  unsigned char buffer[65536];
  long position, filled;
};

int PlainNext(PlainReader* r) {
  if (r->position == r->filled) {
    r->filled = read(r->fd, r->buffer, sizeof r->buffer);
    r->position = 0;
    if (r->filled <= 0) {
      r->filled = 0;
      return -1;
    }
  }
  return r->buffer[r->position++];
}

void PlainPlot(int x, int y, int colour) {
  if (x >= 0 && x <= 319 && y >= 0 && y <= 199) plainScreen[y * 320 + x] = static_cast<unsigned char>(colour);
}

// A token's value; returns the byte after it, -1 at the end of the file.
int PlainToken(PlainReader* r, long* value) {
  int c = PlainNext(r);
  while (c >= 0 && c <= ' ') c = PlainNext(r);
  if (c < 0) return -1;
  int negative = c == '-';
  if (negative) c = PlainNext(r);
  long v = 0;
  while (c >= '0' && c <= '9') {
    v = v * 10 + (c - '0');
    c = PlainNext(r);
  }
  *value = negative ? -v : v;
  return c;
}

void PlainLoad(const char* path, int mirrored) {
  static PlainReader r;
  r.fd = open(path, O_RDONLY);
  if (r.fd < 0) std::abort();
  r.position = r.filled = 0;
  int x = 0, y = mirrored ? 1 : 0;
  for (;;) {
    long colour, count;
    if (PlainToken(&r, &colour) < 0) break;
    int c = PlainToken(&r, &count);
    while (c >= 0 && c != '\n') c = PlainNext(&r);
    if (!mirrored) {
      for (; count > 0 && x <= 320; --count) {
        if (colour < 200) PlainPlot(x, y, static_cast<int>(colour + 1));
        if (x == 320) {
          x = 0;
          ++y;
        } else {
          ++x;
        }
      }
    } else {
      for (; count > 0 && y <= 100; --count) {
        PlainPlot(x, y, static_cast<int>(colour));
        PlainPlot(320 - x, 200 - y, static_cast<int>(colour));
        if (y == 100) {
          y = 1;
          ++x;
        } else {
          ++y;
        }
      }
    }
    if (c < 0) break;
  }
  close(r.fd);
}

void LoadThroughTheProgram(const Picture& p, const std::string& path) {
  if (p.mirrored) {
    DrawMirroredPicture(path);
  } else {
    DrawFullFramePicture(path);
  }
}

// Both ways draw every picture alike, or the figures mean nothing.
void CheckSameScreens() {
  static bool checked = false;
  if (checked) return;
  checked = true;
  OpenGraphicsScreen();
  for (const Picture& p : kPictures) {
    std::memset(plainScreen, 0, sizeof plainScreen);
    for (auto& b : platform::video.vga) b = 0;
    PlainLoad(PathOf(p).c_str(), p.mirrored);
    LoadThroughTheProgram(p, PathOf(p));
    if (std::memcmp(plainScreen, platform::video.vga, sizeof plainScreen) != 0) {
      std::fprintf(stderr, "picture_load_bench: the plain parser draws %s differently\n", p.name);
      std::exit(1);
    }
  }
}

std::int64_t StandardBytes() {
  std::int64_t bytes = 0;
  for (const Picture& p : kPictures) {
    FILE* f = std::fopen(PathOf(p).c_str(), "rb");
    if (f == nullptr) std::abort();
    std::fseek(f, 0, SEEK_END);
    bytes += std::ftell(f);
    std::fclose(f);
  }
  return bytes;
}

void BM_LoadStandardPictures(benchmark::State& state) {
  CheckSameScreens();
  std::string paths[std::size(kPictures)];
  for (std::size_t i = 0; i < std::size(kPictures); ++i) paths[i] = PathOf(kPictures[i]);
  for (auto _ : state) {
    for (std::size_t i = 0; i < std::size(kPictures); ++i) LoadThroughTheProgram(kPictures[i], paths[i]);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * StandardBytes());
}
BENCHMARK(BM_LoadStandardPictures)->Unit(benchmark::kMillisecond);

void BM_LoadStandardPicturesPlainC(benchmark::State& state) {
  CheckSameScreens();
  std::string paths[std::size(kPictures)];
  for (std::size_t i = 0; i < std::size(kPictures); ++i) paths[i] = PathOf(kPictures[i]);
  for (auto _ : state) {
    for (std::size_t i = 0; i < std::size(kPictures); ++i) PlainLoad(paths[i].c_str(), kPictures[i].mirrored);
    benchmark::DoNotOptimize(plainScreen);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * StandardBytes());
}
BENCHMARK(BM_LoadStandardPicturesPlainC)->Unit(benchmark::kMillisecond);

}  // namespace
