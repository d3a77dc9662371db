// The PC's CP437 bitmap fonts, taken at build time from Debian's console fonts: 8x16 for the
// text screen (shown in 9x16 cells) and 8x8 for text on the graphics screen. Bit 7 of a row is
// the leftmost pixel.
#pragma once

#include <cstdint>

namespace platform {

extern const std::uint8_t kFont8x16[256][16];
extern const std::uint8_t kFont8x8[256][8];

}  // namespace platform
