/*
 * Keeps a pixel copy of the screen in video memory and brings it up to date piece by piece. Update
 * follows the current mode to the text or the graphics path; each compares video memory with what
 * it drew last, redraws what differs and reports one rectangle around the changes. While valid_ is
 * false the remembered state counts for nothing and everything is drawn. The free functions place
 * the picture in an output and turn a time into blink phases.
 */
#include "platform/render/screen_picture.h"

#include <algorithm>

namespace platform {

namespace {

constexpr int kFramesPerSecond = 70;
constexpr int kCursorFrames = 8;      // on for 8 frames, off for 8
constexpr int kCharacterFrames = 16;  // on for 16 frames, off for 16

}  // namespace

// Takes the full width first and falls back to the full height when that is too tall, then centres
// the result. With the aspect kept, 1920x1080 would need 1440 rows, so it becomes 1440x1080 at x =
// 240.
Rect ScreenRect(int outputWidth, int outputHeight, bool keepAspect) {
  if (outputWidth <= 0 || outputHeight <= 0) return {};
  const long long across = keepAspect ? 4 : kVgaWidth, down = keepAspect ? 3 : kVgaHeight;
  int w = outputWidth;
  int h = static_cast<int>((w * down + across / 2) / across);
  if (h > outputHeight) {
    h = outputHeight;
    w = std::min(outputWidth, static_cast<int>((h * across + down / 2) / down));
  }
  w = std::max(1, w);
  h = std::max(1, h);
  return {(outputWidth - w) / 2, (outputHeight - h) / 2, w, h};
}

BlinkPhase BlinkAt(std::uint64_t milliseconds) {
  const std::uint64_t frame = milliseconds * kFramesPerSecond / 1000;
  return {(frame / kCharacterFrames) % 2 == 0, (frame / kCursorFrames) % 2 == 0};
}

// Rounded up, so that BlinkAt at the returned time is already in the new phase: 200 ms is frame
// 14, the next change is frame 16, and that gives 229 ms (228 would still be frame 15).
std::uint64_t NextBlinkChange(std::uint64_t milliseconds) {
  const std::uint64_t frame = milliseconds * kFramesPerSecond / 1000;
  const std::uint64_t next = (frame / kCursorFrames + 1) * kCursorFrames;  // character changes fall on these too
  return (next * 1000 + kFramesPerSecond - 1) / kFramesPerSecond;
}

ScreenPicture::ScreenPicture() : cells_(kTextColumns * kTextRows), indices_(kVgaBytes) {}

bool ScreenPicture::Update(BlinkPhase blink, Rect& dirty) {
  const VideoMode mode = video.mode.load();
  if (mode != mode_ || !valid_) {
    mode_ = mode;
    // Cells or indices remembered from before a mode change say nothing about the cleared pixels.
    valid_ = false;
    pixels_.assign(static_cast<std::size_t>(Width()) * Height(), 0);
  }
  return mode_ == VideoMode::Text ? UpdateText(blink, dirty) : UpdateGraphics(dirty);
}

bool ScreenPicture::UpdateText(BlinkPhase blink, Rect& dirty) {
  const int cursorColumn = video.cursorColumn.load();
  const int cursorRow = video.cursorRow.load();
  // Bounds start inside out, so the first changed cell sets all four, and `right` still at -1
  // means that none changed.
  int left = kTextColumns, right = -1, top = kTextRows, bottom = -1;
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const int cell = row * kTextColumns + column;
      const std::uint8_t character = PeekByte(video.text[2 * cell]);
      const std::uint8_t attribute = PeekByte(video.text[2 * cell + 1]);
      // Without attribute bit 7 a character is shown in both phases. The phases are part of the
      // state, so a blink redraws just the cells it alters.
      const CellState state{character, attribute, !(attribute & 0x80) || blink.characters,
                            blink.cursor && column == cursorColumn && row == cursorRow};
      if (valid_ && state == cells_[cell]) continue;
      cells_[cell] = state;
      DrawTextCell(pixels_.data(), Width(), column, row, character, attribute, state.shown, state.cursor);
      left = std::min(left, column);
      right = std::max(right, column);
      top = std::min(top, row);
      bottom = std::max(bottom, row);
    }
  }
  valid_ = true;
  if (right < 0) return false;
  dirty = {left * kCellWidth, top * kCellHeight, (right - left + 1) * kCellWidth, (bottom - top + 1) * kCellHeight};
  return true;
}

bool ScreenPicture::UpdateGraphics(Rect& dirty) {
  // Read before the registers are copied: a load counted after this point differs from the number
  // kept, and the next call copies them again.
  const std::uint32_t changes = video.dacChanges.load(std::memory_order_acquire);
  bool allColours = !valid_;
  if (!valid_ || changes != dacChanges_) {
    std::uint8_t dac[kDacBytes];
    CopyDacRegisters(dac);
    std::uint32_t colours[kDacRegisters];
    DacColours(dac, colours);
    // A load that leaves the colours as they were redraws nothing; one different colour makes
    // every pixel be looked up again, since its index alone would not show the change.
    allColours = allColours || !std::equal(colours, colours + kDacRegisters, colours_);
    std::copy(colours, colours + kDacRegisters, colours_);
    dacChanges_ = changes;
  }
  int top = kVgaHeight, bottom = -1;
  for (int y = 0; y < kVgaHeight; ++y) {
    bool rowChanged = false;
    const int start = y * kVgaWidth;
    for (int i = start; i < start + kVgaWidth; ++i) {
      const std::uint8_t index = PeekByte(video.vga[i]);
      if (!allColours && index == indices_[i]) continue;
      indices_[i] = index;
      pixels_[i] = colours_[index];
      rowChanged = true;
    }
    if (rowChanged) {
      top = std::min(top, y);
      bottom = y;
    }
  }
  valid_ = true;
  if (bottom < 0) return false;
  // Whole rows: only the first and last changed row are tracked, not the columns.
  dirty = {0, top, kVgaWidth, bottom - top + 1};
  return true;
}

}  // namespace platform
