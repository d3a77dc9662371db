// Loading the seventeen stored pictures against two plain C loaders that read the same files
// and draw the same screens, one pixel at a time and with memset for a row's stretch of a run
// (goal: within 1.2x of the second).
// Before measuring, every picture is drawn both ways onto a black screen and compared.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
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

// The peers, as a C programmer would write them for these files: the whole file read at once,
// a token as an optional minus and decimal digits, the rest of the line skipped to its line
// feed. One stores each sample after a bounds test; the other writes a full-frame run's stretch
// of a row with memset (a mirrored picture's runs go down columns, pixel by pixel in both).
unsigned char plainScreen[64000];

void PlainPlot(int x, int y, int colour) {
  if (x >= 0 && x <= 319 && y >= 0 && y <= 199) plainScreen[y * 320 + x] = (unsigned char)colour;
}

// A token's value; *at moves past it.
long PlainToken(const unsigned char** at, const unsigned char* end) {
  const unsigned char* p = *at;
  while (p < end && *p <= ' ') ++p;
  int negative = p < end && *p == '-';
  if (negative) ++p;
  long v = 0;
  while (p < end && *p >= '0' && *p <= '9') v = v * 10 + (*p++ - '0');
  *at = p;
  return negative ? -v : v;
}

void PlainFullFrameRun(int* x, int* y, long colour, long count, int spans) {
  while (count > 0 && *y < 200) {
    long n = 321 - *x < count ? 321 - *x : count;
    if (colour < 200) {
      if (spans) {
        long drawn = *x + n > 320 ? 320 - *x : n;
        if (drawn > 0) memset(plainScreen + *y * 320 + *x, (int)colour + 1, (size_t)drawn);
      } else {
        for (long i = 0; i < n; ++i) PlainPlot(*x + (int)i, *y, (int)colour + 1);
      }
    }
    count -= n;
    *x += (int)n;
    if (*x == 321) {
      *x = 0;
      ++*y;
    }
  }
}

void PlainMirroredRun(int* x, int* y, long colour, long count) {
  for (; count > 0 && *x <= 320; --count) {
    PlainPlot(*x, *y, (int)colour);
    PlainPlot(320 - *x, 200 - *y, (int)colour);
    if (*y == 100) {
      *y = 1;
      ++*x;
    } else {
      ++*y;
    }
  }
}

void PlainLoad(const char* path, int mirrored, int spans) {
  int fd = open(path, O_RDONLY);
  struct stat about;
  if (fd < 0 || fstat(fd, &about) != 0) abort();
  unsigned char* data = (unsigned char*)malloc((size_t)about.st_size + 1);
  if (data == NULL || read(fd, data, (size_t)about.st_size) != about.st_size) abort();
  close(fd);
  const unsigned char* p = data;
  const unsigned char* end = data + about.st_size;
  int x = 0, y = mirrored ? 1 : 0;
  while (p < end) {
    long colour = PlainToken(&p, end);
    long count = PlainToken(&p, end);
    while (p < end && *p != '\n') ++p;
    if (p < end) ++p;
    if (mirrored) {
      PlainMirroredRun(&x, &y, colour, count);
    } else {
      PlainFullFrameRun(&x, &y, colour, count, spans);
    }
    while (p < end && *p <= ' ') ++p;  // nothing but blanks after the last line
  }
  free(data);
}

void LoadThroughTheProgram(const Picture& p, const std::string& path) {
  if (p.mirrored) {
    DrawMirroredPicture(path);
  } else {
    DrawFullFramePicture(path);
  }
}

// Every way draws every picture alike, or the figures mean nothing.
void CheckSameScreens() {
  static bool checked = false;
  if (checked) return;
  checked = true;
  OpenGraphicsScreen();
  for (const Picture& p : kPictures) {
    for (const int spans : {0, 1}) {
      std::memset(plainScreen, 0, sizeof plainScreen);
      for (auto& b : platform::video.vga) b = 0;
      PlainLoad(PathOf(p).c_str(), p.mirrored, spans);
      LoadThroughTheProgram(p, PathOf(p));
      if (std::memcmp(plainScreen, platform::video.vga, sizeof plainScreen) != 0) {
        std::fprintf(stderr, "picture_load_bench: the plain C loader (%s) draws %s differently\n",
                     spans ? "memset spans" : "per pixel", p.name);
        std::exit(1);
      }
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

void PlainC(benchmark::State& state, int spans) {
  CheckSameScreens();
  std::string paths[std::size(kPictures)];
  for (std::size_t i = 0; i < std::size(kPictures); ++i) paths[i] = PathOf(kPictures[i]);
  for (auto _ : state) {
    for (std::size_t i = 0; i < std::size(kPictures); ++i) PlainLoad(paths[i].c_str(), kPictures[i].mirrored, spans);
    benchmark::DoNotOptimize(plainScreen);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * StandardBytes());
}

void BM_LoadStandardPicturesPlainC(benchmark::State& state) { PlainC(state, 0); }
BENCHMARK(BM_LoadStandardPicturesPlainC)->Unit(benchmark::kMillisecond);

void BM_LoadStandardPicturesMemsetC(benchmark::State& state) { PlainC(state, 1); }
BENCHMARK(BM_LoadStandardPicturesMemsetC)->Unit(benchmark::kMillisecond);

}  // namespace
