/*
 * Turns one line of text into an ARGB pixel block and works out where that block sits in the
 * window, with size and margin both following the height of the shown screen.
 */
#include "platform/backends/window/notice.h"

#include <algorithm>

#include "platform/backends/window/keyboard.h"
#include "platform/machine/fonts.h"
#include "platform/render/screen_render.h"

namespace platform::window {

namespace {

constexpr int kBorder = 4;            // font pixels around the text
constexpr int kInk = 15, kPaper = 1;  // text colours: white on blue

}  // namespace

NoticeImage DrawNotice(std::string_view utf8, int scale) {
  std::vector<std::uint8_t> codes;
  for (const char32_t c : DecodeUtf8(utf8)) {
    const std::uint8_t code = TextToCode(c);
    // A zero from TextToCode becomes "?", so every decoded character still fills one 8-pixel cell.
    codes.push_back(code ? code : static_cast<std::uint8_t>('?'));
  }
  scale = std::max(1, scale);
  NoticeImage image;
  // Ten characters at scale 2 give (80 + 8) * 2 = 176 by 48 pixels.
  image.width = (static_cast<int>(codes.size()) * 8 + 2 * kBorder) * scale;
  image.height = (16 + 2 * kBorder) * scale;
  image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, TextColour(kPaper));
  for (std::size_t i = 0; i < codes.size(); ++i) {
    for (int y = 0; y < 16; ++y) {
      const std::uint8_t bits = kFont8x16[codes[i]][y];
      for (int x = 0; x < 8; ++x) {
        if (!(bits & (0x80 >> x))) continue;
        const int left = (kBorder + static_cast<int>(i) * 8 + x) * scale, top = (kBorder + y) * scale;
        for (int dy = 0; dy < scale; ++dy) {
          std::fill_n(&image.pixels[static_cast<std::size_t>(top + dy) * image.width + left], scale, TextColour(kInk));
        }
      }
    }
  }
  return image;
}

// Whole division: 1080 gives 2, and 300 gives 0, raised to 1.
int NoticeScale(const Rect& place) { return std::max(1, place.h / 480); }

Rect NoticeRect(const Rect& place, const NoticeImage& notice) {
  const int margin = 8 * NoticeScale(place);
  // The margin shrinks before the notice is cut: 196 pixels in a place 200 wide start at 4, not 8.
  const int x = place.x + std::min(margin, std::max(0, place.w - notice.width));
  const int y = place.y + std::min(margin, std::max(0, place.h - notice.height));
  return {x, y, std::min(notice.width, place.x + place.w - x), std::min(notice.height, place.y + place.h - y)};
}

}  // namespace platform::window
