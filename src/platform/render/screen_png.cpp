// The snapshot files' PNG of the screen, made for speed: a run writes one every time it ends,
// and zlib's deflate spent most of a short run's time on it. A screen repeats itself a row at a
// time (a text line's scan lines, blank lines, a picture's flat bands), so the deflate stream is
// made here from the rows: a row like the one above is one back-reference to it, found from
// video memory without drawing it; any other row is its bytes with runs of one byte as
// back-references, all in the fixed Huffman codes. The pixels are those libpng would write.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/render/png_file.h"

namespace platform {
namespace {

// Deflate's bits go out from the lowest; its Huffman codes from their highest bit.
class BitWriter {
 public:
  explicit BitWriter(std::string& out) : out_(out) {}
  void Put(std::uint32_t bits, int count) {
    pending_ |= std::uint64_t{bits} << count_;
    count_ += count;
    while (count_ >= 8) {
      out_.push_back(static_cast<char>(pending_ & 0xFF));
      pending_ >>= 8;
      count_ -= 8;
    }
  }
  void Finish() {
    if (count_ > 0) out_.push_back(static_cast<char>(pending_ & 0xFF));
    pending_ = 0;
    count_ = 0;
  }

 private:
  std::string& out_;
  std::uint64_t pending_ = 0;
  int count_ = 0;
};

constexpr std::uint32_t Reversed(std::uint32_t code, int length) {
  std::uint32_t r = 0;
  for (int i = 0; i < length; ++i) r |= ((code >> i) & 1) << (length - 1 - i);
  return r;
}

struct Code {
  std::uint16_t bits;  // reversed, ready for BitWriter
  std::uint8_t length;
};

// The fixed literal/length codes (RFC 1951, 3.2.6).
constexpr auto kFixedCodes = [] {
  std::array<Code, 288> codes{};
  for (std::uint32_t v = 0; v < 288; ++v) {
    std::uint32_t code;
    int length;
    if (v < 144) {
      code = 0x30 + v, length = 8;
    } else if (v < 256) {
      code = 0x190 + (v - 144), length = 9;
    } else if (v < 280) {
      code = v - 256, length = 7;
    } else {
      code = 0xC0 + (v - 280), length = 8;
    }
    codes[v] = {static_cast<std::uint16_t>(Reversed(code, length)), static_cast<std::uint8_t>(length)};
  }
  return codes;
}();

// clang-format off
constexpr std::uint16_t kLengthBase[29] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59,
                                           67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3,
                                           4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t kDistanceBase[30] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385,
                                             513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7,
                                             8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// clang-format on
constexpr int kMaxMatch = 258;

// Each match length 3..258 as its symbol's offset from 257 and the extra bits' value.
constexpr auto kLengthCodes = [] {
  std::array<std::uint8_t, kMaxMatch + 1> codes{};
  for (int length = 3, l = 0; length <= kMaxMatch; ++length) {
    while (l + 1 < 29 && kLengthBase[l + 1] <= length) ++l;
    codes[length] = static_cast<std::uint8_t>(l);
  }
  return codes;
}();

class FixedDeflate {
 public:
  explicit FixedDeflate(std::string& out) : bits_(out) {
    bits_.Put(1, 1);  // the last block
    bits_.Put(1, 2);  // fixed codes
  }
  void Literal(std::uint8_t byte) { Symbol(byte); }
  // The `length` bytes from `distance` back again (1 <= distance <= 32768, length >= 3).
  void Match(std::size_t length, std::uint32_t distance) {
    const int d = static_cast<int>(std::upper_bound(std::begin(kDistanceBase), std::end(kDistanceBase), distance) -
                                   std::begin(kDistanceBase)) -
                  1;
    const std::uint32_t distanceBits = Reversed(static_cast<std::uint32_t>(d), 5);
    while (length > 0) {
      // A piece of at most 258; what it leaves must not be under 3.
      std::size_t piece = std::min<std::size_t>(length, kMaxMatch);
      if (length - piece > 0 && length - piece < 3) piece = length - 3;
      const int l = kLengthCodes[piece];
      Symbol(257 + l);
      bits_.Put(static_cast<std::uint32_t>(piece - kLengthBase[l]), kLengthExtra[l]);
      bits_.Put(distanceBits, 5);
      bits_.Put(distance - kDistanceBase[d], kDistanceExtra[d]);
      length -= piece;
    }
  }
  void Finish() {
    Symbol(256);
    bits_.Finish();
  }

 private:
  void Symbol(int v) { bits_.Put(kFixedCodes[v].bits, kFixedCodes[v].length); }
  BitWriter bits_;
};

void PutNumber(std::string& out, std::uint32_t n) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((n >> shift) & 0xFF));
}

void PutChunk(std::string& out, const char* type, const std::string& data) {
  PutNumber(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.append(type, 4);
  out += data;
  const auto* bytes = reinterpret_cast<const Bytef*>(out.data() + start);
  PutNumber(out, static_cast<std::uint32_t>(crc32_z(crc32_z(0, nullptr, 0), bytes, out.size() - start)));
}

// How many bytes from the start `a` and `b` have alike, of at most `size`; eight at a time.
std::size_t SameBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t size) {
  std::size_t n = 0;
  for (; n + 8 <= size; n += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    if (x != y) break;
  }
  while (n < size && a[n] == b[n]) ++n;
  return n;
}

// One row's bytes (its filter byte first): stretches like the row above (when there is one)
// and runs of one byte as back-references, the rest as they are.
void PutRow(FixedDeflate& deflate, const std::uint8_t* row, const std::uint8_t* above, std::size_t size) {
  constexpr std::size_t kWorthIt = 4;  // a back-reference takes about as many bits as three bytes
  std::size_t i = 0;
  while (i < size) {
    const std::size_t same = above != nullptr ? SameBytes(row + i, above + i, size - i) : 0;
    if (same >= kWorthIt) {
      deflate.Match(same, static_cast<std::uint32_t>(size));
      i += same;
      continue;
    }
    deflate.Literal(row[i]);
    std::size_t run = 0;
    while (i + 1 + run < size && row[i + 1 + run] == row[i]) ++run;
    if (run >= kWorthIt) {
      deflate.Match(run, 1);
    } else {
      for (std::size_t k = 1; k <= run; ++k) deflate.Literal(row[i + k]);
    }
    i += 1 + run;
  }
}

}  // namespace

std::string EncodeScreenRows(const IndexedScreen& screen, const PngTexts& texts) {
  const int width = screen.Width(), height = screen.Height();
  const int depth = screen.Palette().size() <= 16 ? 4 : 8;
  const std::size_t rowBytes = 1 + (static_cast<std::size_t>(width) * depth + 7) / 8;  // the filter byte first

  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  PutNumber(header, static_cast<std::uint32_t>(width));
  PutNumber(header, static_cast<std::uint32_t>(height));
  header += {static_cast<char>(depth), 3, 0, 0, 0};  // palette numbers, deflate, no filter or interlace
  PutChunk(png, "IHDR", header);
  std::string palette;
  for (const std::uint32_t colour : screen.Palette())
    palette += {static_cast<char>(colour >> 16), static_cast<char>(colour >> 8), static_cast<char>(colour)};
  PutChunk(png, "PLTE", palette);
  std::string aspect;
  PutNumber(aspect, static_cast<std::uint32_t>(std::lround(screen.PixelAspect() * 10000)));
  PutNumber(aspect, 10000);
  aspect.push_back(0);  // no unit: the two numbers' ratio is the shape of a pixel
  PutChunk(png, "pHYs", aspect);
  for (const PngText& text : texts) PutChunk(png, "tEXt", text.keyword + '\0' + text.text);

  std::string stream("\x78\x01", 2);  // zlib: deflate with a 32 KB window, no dictionary
  // A back-reference reaches 32 KB back and copies at least three bytes.
  const bool referable = rowBytes >= 3 && rowBytes <= 32768;
  std::vector<std::uint8_t> numbers(static_cast<std::size_t>(width)), row(rowBytes), above(rowBytes);
  uLong adler = adler32_z(0, nullptr, 0), rowAdler = adler;
  {
    FixedDeflate deflate(stream);
    for (int y = 0; y < height; ++y) {
      // `above` holds row y - 1 whether it was drawn or repeated.
      bool again = referable && screen.RepeatsRowAbove(y);
      if (!again) {
        screen.Row(y, numbers.data());
        row[0] = 0;  // no filter
        if (depth == 8) {
          std::copy(numbers.begin(), numbers.end(), row.begin() + 1);
        } else {
          for (int x = 0; x < width / 2; ++x)
            row[1 + x] = static_cast<std::uint8_t>((numbers[2 * x] << 4) | numbers[2 * x + 1]);
          if (width % 2) row[rowBytes - 1] = static_cast<std::uint8_t>(numbers[width - 1] << 4);
        }
        again = referable && y > 0 && row == above;
      }
      if (again) {
        deflate.Match(rowBytes, static_cast<std::uint32_t>(rowBytes));
      } else {
        PutRow(deflate, row.data(), referable && y > 0 ? above.data() : nullptr, rowBytes);
        rowAdler = adler32_z(1, row.data(), rowBytes);
        row.swap(above);
      }
      adler = adler32_combine(adler, rowAdler, static_cast<z_off_t>(rowBytes));
    }
    deflate.Finish();
  }
  PutNumber(stream, static_cast<std::uint32_t>(adler));
  PutChunk(png, "IDAT", stream);
  PutChunk(png, "IEND", "");
  return png;
}

}  // namespace platform
