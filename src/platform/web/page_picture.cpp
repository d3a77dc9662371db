/*
 * Converts the window picture's packed 32-bit pixels to RGBA bytes, touching only the rectangle
 * picture_ reports as changed and keeping the rest of rgba_ from earlier updates.
 */
#include "platform/web/page_picture.h"

namespace platform::web {

bool PagePicture::Update(window::BlinkPhase blink) {
  window::Rect dirty;
  if (!picture_.Update(blink, dirty)) return false;
  const int width = picture_.Width();
  rgba_.resize(static_cast<std::size_t>(width) * picture_.Height() * 4);
  const std::uint32_t* pixels = picture_.Pixels();
  for (int y = dirty.y; y < dirty.y + dirty.h; ++y) {
    for (int x = dirty.x; x < dirty.x + dirty.w; ++x) {
      const std::uint32_t p = pixels[y * width + x];
      std::uint8_t* out = &rgba_[(static_cast<std::size_t>(y) * width + x) * 4];
      // Shifts make the result independent of byte order: 0x00112233 becomes 0x11, 0x22, 0x33,
      // 255.
      out[0] = static_cast<std::uint8_t>(p >> 16);
      out[1] = static_cast<std::uint8_t>(p >> 8);
      out[2] = static_cast<std::uint8_t>(p);
      out[3] = 255;
    }
  }
  dirty_ = dirty;
  return true;
}

}  // namespace platform::web
