// A short message drawn over the picture in the window, never into video memory: where a
// screenshot went, readable in full screen too. One line in the PC's 8x16 font, white on
// blue, each font pixel `scale` window pixels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/screen_rect.h"

namespace platform::window {

struct NoticeImage {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, row by row
};

// The message as pixels; characters without a code page 437 code show as "?".
NoticeImage DrawNotice(std::string_view utf8, int scale);

// How large a notice is drawn for a screen shown in `place`: about a fortieth of its height.
int NoticeScale(const Rect& place);

// Where the notice goes: at the top left of `place`, within `place` as far as it fits.
Rect NoticeRect(const Rect& place, const NoticeImage& notice);

// The notice a presenter shows, drawn again only when its text or the screen's size changes.
class ShownNotice {
 public:
  void Set(std::string_view utf8) {
    text_ = utf8;
    scale_ = 0;  // drawn again when next shown
  }
  bool Empty() const { return text_.empty(); }
  // The notice for a screen shown in `place`; `redrawn` says whether it was drawn just now.
  const NoticeImage& For(const Rect& place, bool* redrawn = nullptr) {
    const int scale = NoticeScale(place);
    const bool again = scale != scale_;
    if (again) {
      image_ = DrawNotice(text_, scale);
      scale_ = scale;
    }
    if (redrawn) *redrawn = again;
    return image_;
  }

 private:
  std::string text_;
  NoticeImage image_;
  int scale_ = 0;
};

}  // namespace platform::window
