// The screen as the page's canvas shows it: the window's picture enlarged the window's sharp
// way to the canvas's size in device pixels, as RGBA bytes, made again only where the video
// hardware or the blink changed since the last frame.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/render/scaler.h"
#include "platform/render/screen_picture.h"

namespace platform::web {

class PagePicture {
 public:
  // The canvas's size in device pixels; the next Update makes all of it again when it changed.
  void SetOutputSize(int width, int height);
  // Brings the pixels up to date, blinking as at `blink`. False: nothing changed.
  bool Update(BlinkPhase blink);
  int Width() const { return picture_.Width(); }  // the screen's own pixels
  int Height() const { return picture_.Height(); }
  int OutputWidth() const { return outputWidth_; }
  int OutputHeight() const { return outputHeight_; }
  // The part of the output that changed in the last Update that returned true.
  const Rect& Dirty() const { return dirty_; }
  // OutputWidth * OutputHeight * 4 bytes: red, green, blue, alpha.
  const std::uint8_t* Rgba() const { return reinterpret_cast<const std::uint8_t*>(output_.data()); }
  bool Blinks() const { return picture_.Blinks(); }

 private:
  ScreenPicture picture_;
  Scaler scaler_;
  int outputWidth_ = 0, outputHeight_ = 0;
  bool whole_ = true;  // the output must be made again in full
  Rect dirty_;
  std::vector<std::uint32_t> output_;  // each pixel's four bytes in the canvas's order
};

}  // namespace platform::web
