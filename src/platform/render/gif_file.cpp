/*
 * Turns a list of palette frames into the bytes of a looping GIF held in one string. giflib writes
 * the header, the loop block, the frame timings and each newly compressed picture through Append
 * into that string; when a frame shares its indices with the last compressed one, its image block
 * is written by hand and the compressed data copied. The order matters: version and aspect before
 * the screen descriptor, timing before its image, closing last.
 */
#include "platform/render/gif_file.h"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "platform/render/screen_render.h"

namespace platform {

namespace {

// The enlargement of a picture to 1600x1200: what the window's screenshots are.
constexpr int kAcross = 5;
constexpr int kDown = 6;
constexpr int kColourBits = 8;
// An image descriptor: ',', left, top, width and height as 16-bit numbers, and its flags.
constexpr std::size_t kDescriptorBytes = 10;
constexpr std::size_t kColourTableBytes = 3 * kDacRegisters;

// giflib takes a count other than length as a failed write, so the full length is returned.
int Append(GifFileType* gif, const GifByteType* bytes, int length) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), length);
  return length;
}

void Check(int result, GifFileType* gif, const char* what) {
  if (result != GIF_OK) throw std::runtime_error(std::string(what) + ": " + GifErrorString(gif->Error));
}

// Runs when an exception leaves EncodeGif early; the normal path releases the pointer and closes
// by hand to see the error.
struct CloseGif {
  void operator()(GifFileType* gif) const { EGifCloseFile(gif, nullptr); }
};
struct FreeMap {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

std::unique_ptr<ColorMapObject, FreeMap> ColourTable(const PaletteFrame& frame) {
  GifColorType colours[kDacRegisters];
  for (int i = 0; i < kDacRegisters; ++i) {
    colours[i].Red = DacLevelToByte(frame.dac[3 * i]);
    colours[i].Green = DacLevelToByte(frame.dac[3 * i + 1]);
    colours[i].Blue = DacLevelToByte(frame.dac[3 * i + 2]);
  }
  std::unique_ptr<ColorMapObject, FreeMap> map(GifMakeMapObject(kDacRegisters, colours));
  if (!map) throw std::runtime_error("out of memory for a colour table");
  return map;
}

// Low byte first, as GIF stores numbers: 1600 is 0x0640 and goes out as 0x40, 0x06.
void AppendWord(std::string& out, int value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

}  // namespace

// For an aspect of 1.2, 64 / 1.2 - 15 is 38.3, so the byte is 38; results outside 1..255 are
// clamped, which keeps 0 for square pixels.
std::uint8_t GifAspectByte(double aspect) {
  if (std::abs(aspect - 1.0) < 1e-9) return 0;
  // The byte N stands for pixels (N + 15) / 64 times as wide as high.
  const long byte = std::lround(64.0 / aspect - 15.0);
  return static_cast<std::uint8_t>(byte < 1 ? 1 : byte > 255 ? 255 : byte);
}

std::string EncodeGif(const std::vector<PaletteFrame>& frames, GifSize size) {
  if (frames.empty()) throw std::runtime_error("a GIF of no frames");
  const bool enlarged = size == GifSize::Enlarged;
  const int width = kVgaWidth * (enlarged ? kAcross : 1);
  const int height = kVgaHeight * (enlarged ? kDown : 1);
  // Declared before gif so that it outlives it: closing still appends to this string.
  std::string out;
  int error = 0;
  std::unique_ptr<GifFileType, CloseGif> gif(EGifOpen(&out, Append, &error));
  if (!gif) throw std::runtime_error(std::string("cannot start a GIF: ") + GifErrorString(error));
  EGifSetGifVersion(gif.get(), true);
  gif->AspectByte = enlarged ? 0 : GifAspectByte(PixelAspect(kVgaWidth, kVgaHeight));
  Check(EGifPutScreenDesc(gif.get(), width, height, kColourBits, 0, nullptr), gif.get(), "GIF screen");

  // Loop for ever: the NETSCAPE2.0 block with a count of 0.
  const GifByteType netscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  const GifByteType loop[] = {1, 0, 0};
  Check(EGifPutExtensionLeader(gif.get(), APPLICATION_EXT_FUNC_CODE), gif.get(), "GIF loop");
  Check(EGifPutExtensionBlock(gif.get(), sizeof netscape, netscape), gif.get(), "GIF loop");
  Check(EGifPutExtensionBlock(gif.get(), sizeof loop, loop), gif.get(), "GIF loop");
  Check(EGifPutExtensionTrailer(gif.get()), gif.get(), "GIF loop");

  // Delays in hundredths of a second, rounded so that the whole stays on time.
  std::uint64_t shownMs = 0;
  std::uint64_t shownCs = 0;
  const std::vector<std::uint8_t>* compressedIndices = nullptr;
  std::string compressed;  // the image data of compressedIndices: code size, blocks, terminator
  std::vector<GifPixelType> row(width);
  for (const PaletteFrame& frame : frames) {
    shownMs += frame.milliseconds;
    // Rounding the running total instead of each frame stops errors from adding up: three frames
    // of 14 ms end at 1, 3 and 4 hundredths, so their delays are 1, 2 and 1.
    const std::uint64_t untilCs = (shownMs + 5) / 10;
    // A frame too short for a hundredth still gets 1; shownCs then runs ahead and later delays
    // shrink to make up for it.
    const std::uint64_t delay = untilCs > shownCs ? untilCs - shownCs : 1;
    shownCs += delay;
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = static_cast<int>(std::min<std::uint64_t>(delay, 0xFFFF));
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType block[4];
    const auto blockLength = EGifGCBToExtension(&control, block);
    Check(EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, static_cast<int>(blockLength), block), gif.get(),
          "GIF frame");

    const auto table = ColourTable(frame);
    // Compares the vector's address, not its pixels, so the saving depends on frames sharing one
    // vector, as PaletteRecording arranges.
    if (compressedIndices == frame.indices.get()) {
      // Only the palette changed: the descriptor and colour table of this frame, then the data
      // compressed for the frame before.
      out += ',';
      AppendWord(out, 0);
      AppendWord(out, 0);
      AppendWord(out, width);
      AppendWord(out, height);
      out += static_cast<char>(0x80 | (kColourBits - 1));  // a local colour table of 256
      for (int i = 0; i < kDacRegisters; ++i) {
        out += static_cast<char>(table->Colors[i].Red);
        out += static_cast<char>(table->Colors[i].Green);
        out += static_cast<char>(table->Colors[i].Blue);
      }
      out += compressed;
      continue;
    }
    const std::size_t start = out.size();
    Check(EGifPutImageDesc(gif.get(), 0, 0, width, height, false, table.get()), gif.get(), "GIF frame");
    const std::uint8_t* indices = frame.indices->data();
    for (int y = 0; y < height; ++y) {
      // Enlarged, height / kVgaHeight is 6, so rows 6..11 read source row 1; likewise columns 5..9
      // read its pixel 1.
      const std::uint8_t* source = indices + static_cast<std::size_t>(y / (height / kVgaHeight)) * kVgaWidth;
      const int repeat = width / kVgaWidth;
      for (int x = 0; x < width; ++x) row[x] = source[x / repeat];
      Check(EGifPutLine(gif.get(), row.data(), width), gif.get(), "GIF frame");
    }
    // Skips 10 + 768 = 778 bytes, the descriptor and colour table, which a later frame writes for
    // itself.
    compressed = out.substr(start + kDescriptorBytes + kColourTableBytes);
    compressedIndices = frame.indices.get();
  }
  error = 0;
  // release() keeps CloseGif from closing the file a second time.
  const int closed = EGifCloseFile(gif.release(), &error);
  if (closed != GIF_OK) throw std::runtime_error(std::string("cannot end a GIF: ") + GifErrorString(error));
  return out;
}

}  // namespace platform
