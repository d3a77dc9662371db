// Turns two PSF1 console fonts into C++ tables in CP437 order, looking every character up
// in the font's Unicode table so the result does not depend on the font's own glyph order.
//   fontgen FONT8x16.psf.gz FONT8x9.psf.gz OUTPUT.cpp
// The 8x8 font is the top eight rows of the 8x9 font (its ninth row is the gap below).
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/machine/cp437.h"

namespace {

// One byte per glyph row, `height` bytes per glyph: row r of glyph g is bitmaps[g * height + r].
struct Font {
  int height = 0;
  int glyphCount = 0;
  std::vector<std::uint8_t> bitmaps;
  std::map<char32_t, int> glyphOf;
};

// The result is false every time, so a caller can report and give up in one return statement.
bool Fail(const std::string& message) {
  std::fprintf(stderr, "fontgen: %s\n", message.c_str());
  return false;
}

bool ReadGzip(const char* path, std::vector<std::uint8_t>& out) {
  gzFile in = gzopen(path, "rb");
  if (!in) return Fail(std::string("cannot open ") + path);
  std::uint8_t chunk[65536];
  int n;
  while ((n = gzread(in, chunk, sizeof chunk)) > 0) out.insert(out.end(), chunk, chunk + n);
  gzclose(in);
  // gzread ends with 0 at the end of the data and a negative number on an error.
  return n == 0 || Fail(std::string("cannot read ") + path);
}

bool LoadPsf1(const char* path, Font& font) {
  std::vector<std::uint8_t> d;
  if (!ReadGzip(path, d)) return false;
  if (d.size() < 4 || d[0] != 0x36 || d[1] != 0x04) return Fail(std::string(path) + " is not a PSF1 font");
  const int mode = d[2];
  font.height = d[3];
  font.glyphCount = (mode & 1) ? 512 : 256;
  // The glyphs follow the four header bytes: 256 glyphs of 16 rows put the table at 4 + 4096 =
  // 4100.
  const std::size_t tableStart = 4 + static_cast<std::size_t>(font.glyphCount) * font.height;
  if (!(mode & 2)) return Fail(std::string(path) + " has no Unicode table");
  if (d.size() < tableStart) return Fail(std::string(path) + " is truncated");
  font.bitmaps.assign(d.begin() + 4, d.begin() + tableStart);
  int glyph = 0;
  for (std::size_t i = tableStart; i + 1 < d.size() && glyph < font.glyphCount; i += 2) {
    // Table entries are 16-bit, low byte first: 0x41, 0x00 is U+0041. 0xFFFF ends the list of the
    // current glyph.
    const unsigned u = d[i] | (d[i + 1] << 8);
    if (u == 0xFFFF) {
      ++glyph;
    } else if (u != 0xFFFE) {
      // emplace keeps the first glyph when a character is listed again.
      font.glyphOf.emplace(static_cast<char32_t>(u), glyph);
    }
  }
  return true;
}

bool Emit(std::ofstream& out, const Font& font, const char* name, int rows) {
  out << "const std::uint8_t " << name << "[256][" << rows << "] = {\n";
  for (int code = 0; code < 256; ++code) {
    const char32_t u = platform::kCp437ToUnicode[code];
    int glyph = -1;
    // These three codes are drawn as a blank, so they take the glyph of the space and skip the
    // CP437 lookup.
    if (code == 0 || code == 32 || code == 255) {
      glyph = font.glyphOf.count(U' ') ? font.glyphOf.at(U' ') : -1;
    } else if (auto it = font.glyphOf.find(u); it != font.glyphOf.end()) {
      glyph = it->second;
    }
    if (glyph < 0) return Fail("no glyph for CP437 code " + std::to_string(code));
    out << "    {";
    for (int r = 0; r < rows; ++r) {
      // The step between glyphs is the font's own height, not `rows`: in the 8x9 font glyph 65
      // starts at byte 585, though only eight of its nine rows are written.
      out << (r ? "," : "") << static_cast<int>(font.bitmaps[glyph * font.height + r]);
    }
    out << "},\n";
  }
  out << "};\n\n";
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: fontgen FONT8x16.psf.gz FONT8x9.psf.gz OUTPUT.cpp\n");
    return 64;
  }
  Font tall, small;
  if (!LoadPsf1(argv[1], tall) || !LoadPsf1(argv[2], small)) return 1;
  // Emit reads 16 rows of the first font and 8 of the second without checking, so the heights must
  // be settled here.
  if (tall.height != 16 || small.height < 8) {
    std::fprintf(stderr, "fontgen: unexpected font heights %d and %d\n", tall.height, small.height);
    return 1;
  }
  std::ofstream out(argv[3]);
  out << "// Made by fontgen from the console fonts " << argv[1] << " and " << argv[2] << ".\n"
      << "#include \"platform/machine/fonts.h\"\n\nnamespace platform {\n\n";
  if (!Emit(out, tall, "kFont8x16", 16) || !Emit(out, small, "kFont8x8", 8)) return 1;
  out << "}  // namespace platform\n";
  // Closing flushes what is still buffered, so the check below also sees a late write error, as
  // well as a file that never opened.
  out.close();
  if (!out) {
    std::fprintf(stderr, "fontgen: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
