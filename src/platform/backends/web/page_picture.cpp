/*
 * Keeps output_ as the enlarged screen in RGBA bytes and redoes only what changed. Update scales
 * the changed part of picture_ into output_, reorders those pixels in place and records them in
 * dirty_; a new output size sets whole_, which widens the next change to everything.
 */
#include "platform/backends/web/page_picture.h"

#include <cstring>

namespace platform::web {

void PagePicture::SetOutputSize(int width, int height) {
  if (width == outputWidth_ && height == outputHeight_) return;
  outputWidth_ = width;
  outputHeight_ = height;
  output_.assign(static_cast<std::size_t>(width) * height, 0);
  whole_ = true;
}

bool PagePicture::Update(BlinkPhase blink) {
  Rect changed;
  const bool pictureChanged = picture_.Update(blink, changed);
  if (!pictureChanged && !whole_) return false;
  // Leaves whole_ set, so the first Update with a usable size draws everything.
  if (outputWidth_ <= 0 || outputHeight_ <= 0) return false;
  const int width = picture_.Width(), height = picture_.Height();
  if (whole_) changed = {0, 0, width, height};
  scaler_.Configure(ScalerKind::Sharp, width, height, {0, 0, outputWidth_, outputHeight_});
  const Rect out = scaler_.Scale(picture_.Pixels(), changed, output_.data(), outputWidth_);
  whole_ = false;
  if (out.Empty()) return false;
  // 0xAARRGGBB into the bytes red, green, blue, alpha, whatever the machine's byte order.
  for (int y = out.y; y < out.y + out.h; ++y) {
    std::uint32_t* row = output_.data() + static_cast<std::size_t>(y) * outputWidth_;
    for (int x = out.x; x < out.x + out.w; ++x) {
      // Each pixel may be converted only once after scaling: a second pass would swap red and
      // blue.
      const std::uint32_t p = row[x];
      const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                                     static_cast<std::uint8_t>(p), 0xFF};
      std::memcpy(&row[x], bytes, 4);
    }
  }
  dirty_ = out;
  return true;
}

}  // namespace platform::web
