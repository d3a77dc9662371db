/*
 * Decodes a whole GIF held in a string into frames of palette indices, colours and delays, with
 * giflib pulling its input through a callback that moves a cursor along the string.
 */
#include "gif_reader.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace test {

namespace {

struct Source {
  const std::string* bytes;
  std::size_t at = 0;
};

// Hands over what is left when less remains than asked: with 10 bytes left and 255 wanted it
// returns 10, then 0, which giflib reports as a failed read.
int ReadFromString(GifFileType* gif, GifByteType* into, int length) {
  auto* source = static_cast<Source*>(gif->UserData);
  const std::size_t n = std::min<std::size_t>(length, source->bytes->size() - source->at);
  std::memcpy(into, source->bytes->data() + source->at, n);
  source->at += n;
  return static_cast<int>(n);
}

// Closing also frees the decoded images, so ReadGif copies out what it keeps.
struct Close {
  void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};

}  // namespace

bool ReadGif(const std::string& bytes, Gif& out, std::string& why) {
  Source source{&bytes};
  int error = 0;
  std::unique_ptr<GifFileType, Close> gif(DGifOpen(&source, ReadFromString, &error));
  if (!gif) {
    why = GifErrorString(error);
    return false;
  }
  if (DGifSlurp(gif.get()) != GIF_OK) {
    why = GifErrorString(gif->Error);
    return false;
  }
  // Reset only once decoding has succeeded; a failed read leaves the caller's value as it was.
  out = {};
  out.width = gif->SWidth;
  out.height = gif->SHeight;
  out.aspectByte = gif->AspectByte;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    // The loop count sits in the sub-block after the name, hence the look at pairs.
    for (int b = 0; b + 1 < image.ExtensionBlockCount; ++b) {
      const ExtensionBlock& block = image.ExtensionBlocks[b];
      const ExtensionBlock& next = image.ExtensionBlocks[b + 1];
      if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
          std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && next.ByteCount == 3 && next.Bytes[0] == 1) {
        // The count is two bytes, low first: 0 0 means for ever, 5 0 does not.
        out.loopsForEver = next.Bytes[1] == 0 && next.Bytes[2] == 0;
      }
    }
    GifFrame frame;
    frame.width = image.ImageDesc.Width;
    frame.height = image.ImageDesc.Height;
    frame.indices.assign(image.RasterBits, image.RasterBits + static_cast<std::size_t>(frame.width) * frame.height);
    // A frame's own palette wins over the shared one; with neither, colours stays empty.
    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    for (int c = 0; map && c < map->ColorCount; ++c) {
      frame.colours.push_back(map->Colors[c].Red);
      frame.colours.push_back(map->Colors[c].Green);
      frame.colours.push_back(map->Colors[c].Blue);
    }
    GraphicsControlBlock control{};
    // In hundredths of a second; without a control block the frame keeps its default delay.
    if (DGifSavedExtensionToGCB(gif.get(), i, &control) == GIF_OK) frame.delay = control.DelayTime;
    out.frames.push_back(std::move(frame));
  }
  return true;
}

}  // namespace test
