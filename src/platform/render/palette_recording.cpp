/*
 * Records the screen as a series of timed frames, cut where the DAC is loaded. A state is captured
 * when it begins and pushed with its duration when the next load or Stop ends it; once complete_
 * is set, later calls to DacLoaded and the stops change nothing.
 */
#include "platform/render/palette_recording.h"

#include <algorithm>
#include <iterator>

namespace platform {

PaletteRecording::PaletteRecording(std::uint64_t now) {
  frames_.reserve(kTurnFrames);
  Capture(now);
}

bool PaletteRecording::DacLoaded(std::uint64_t now) {
  if (complete_) return false;
  EndState(now);
  if (frames_.size() >= kTurnFrames) {
    complete_ = true;
    return false;
  }
  Capture(now);
  return true;
}

void PaletteRecording::Stop(std::uint64_t now) {
  if (complete_) return;
  EndState(now);
  if (frames_.empty()) frames_.push_back(current_);
  complete_ = true;
}

void PaletteRecording::StopAtModeSet() {
  if (complete_) return;
  if (frames_.empty() && replaced_.indices) frames_.push_back(replaced_);
  complete_ = true;
}

// A state that lasted no time makes no frame; it is kept in replaced_ so that StopAtModeSet has a
// picture when there is no frame at all.
void PaletteRecording::EndState(std::uint64_t now) {
  if (now <= since_) {
    replaced_ = current_;
    return;
  }
  current_.milliseconds = now - since_;
  frames_.push_back(current_);
  replaced_ = {};
}

void PaletteRecording::Capture(std::uint64_t now) {
  since_ = now;
  auto indices = std::make_shared<std::vector<std::uint8_t>>(kVgaBytes);
  for (int i = 0; i < kVgaBytes; ++i) (*indices)[i] = PeekByte(video.vga[i]);
  // The picture itself seldom changes while its palette turns: keep one copy of it.
  const PaletteFrame* last = frames_.empty() ? nullptr : &frames_.back();
  if (current_.indices && *current_.indices == *indices) {
    // the state being replaced had the same picture
  } else if (last && *last->indices == *indices) {
    // EncodeGif compares index vectors by address, so equal pictures must share one.
    current_.indices = last->indices;
  } else {
    current_.indices = std::move(indices);
  }
  std::uint8_t dac[kDacBytes];
  CopyDacRegisters(dac);
  std::copy(std::begin(dac), std::end(dac), current_.dac.begin());
  current_.milliseconds = 0;
}

}  // namespace platform
