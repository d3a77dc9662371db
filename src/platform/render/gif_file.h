// A palette recording (palette_recording.h) as an animated GIF that loops: every frame the
// screen's own indices with its DAC as the frame's colour table, exactly (no colour is
// invented or merged), and the time it was shown as its delay. 320x200 with the pixel shape of
// a 4:3 monitor in the pixel-aspect byte, or enlarged by repeating each pixel 5 x 6 times
// (1600x1200, square pixels). Frames that share their indices share their compressed data, so
// a turn of the palette costs one compression of the picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/palette_recording.h"

namespace platform {

// The GIF's pixel-aspect byte for pixels `aspect` times as high as wide: 0 for square ones.
std::uint8_t GifAspectByte(double aspect);

// Throws std::runtime_error when giflib fails, or for no frames.
std::string EncodeGif(const std::vector<PaletteFrame>& frames, GifSize size);

}  // namespace platform
