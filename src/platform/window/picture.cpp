/*
 * Turns video memory into 32-bit pixels and tells which rectangle of them changed. Update compares
 * the current characters or colour indices with those drawn last and redraws just the differences;
 * a mode change clears `valid_`, which makes the pass that follows draw everything and set it
 * again. PictureRect places the picture in an output, and the two blink functions turn a
 * millisecond clock into the phase Update takes and the time of its next change.
 */
#include "platform/window/picture.h"

#include <algorithm>
#include <cmath>

namespace platform::window {

namespace {

constexpr int kFramesPerSecond = 70;
constexpr int kCursorFrames = 8;      // on for 8 frames, off for 8
constexpr int kCharacterFrames = 16;  // on for 16 frames, off for 16

}  // namespace

Rect PictureRect(int outputWidth, int outputHeight, int width, int height, bool keepAspect) {
  if (outputWidth <= 0 || outputHeight <= 0 || width <= 0 || height <= 0) return {};
  auto centred = [&](int w, int h) { return Rect{(outputWidth - w) / 2, (outputHeight - h) / 2, w, h}; };
  if (!keepAspect) {
    // The largest whole factor that fits both ways: 320x200 in 1000x700 gives min(3, 3), so
    // 960x600 at (20, 50).
    const int k = std::min(outputWidth / width, outputHeight / height);
    if (k >= 1) return centred(k * width, k * height);
    // Smaller than the picture itself: shrink, keeping the shape.
    if (static_cast<long long>(outputWidth) * height <= static_cast<long long>(outputHeight) * width) {
      return centred(outputWidth, std::max(1, static_cast<int>(std::lround(double(outputWidth) * height / width))));
    }
    return centred(std::max(1, static_cast<int>(std::lround(double(outputHeight) * width / height))), outputHeight);
  }
  // Whole multiples across and down whose shape is within 1.5 % of 4:3.
  Rect best{};
  for (int kx = 1; kx * width <= outputWidth; ++kx) {
    // The factor down that comes nearest to 4:3 for this `kx`. For 320x200 in 1920x1200, kx 4
    // gives 5, and 1280x1000 is 4 % off; kx 5 gives 6, and 1600x1200 is taken. A later match is
    // larger and replaces an earlier one.
    const int ky = static_cast<int>(std::lround(kx * width * 3.0 / (4.0 * height)));
    if (ky < 1 || ky * height > outputHeight) continue;
    const double shape = double(kx * width) / (ky * height);
    if (std::abs(shape / (4.0 / 3.0) - 1.0) <= 0.015) best = {0, 0, kx * width, ky * height};
  }
  if (!best.Empty()) return centred(best.w, best.h);
  // Otherwise the largest 4:3 rectangle.
  int w = outputWidth;
  int h = static_cast<int>(std::lround(w * 3.0 / 4.0));
  if (h > outputHeight) {
    h = outputHeight;
    w = std::min(outputWidth, static_cast<int>(std::lround(h * 4.0 / 3.0)));
  }
  return centred(std::max(1, w), std::max(1, h));
}

BlinkPhase BlinkAt(std::uint64_t milliseconds) {
  // At 150 ms the frame is 10: 10 / 16 is 0, even, so characters show; 10 / 8 is 1, odd, so the
  // cursor is off.
  const std::uint64_t frame = milliseconds * kFramesPerSecond / 1000;
  return {(frame / kCharacterFrames) % 2 == 0, (frame / kCursorFrames) % 2 == 0};
}

std::uint64_t NextBlinkChange(std::uint64_t milliseconds) {
  const std::uint64_t frame = milliseconds * kFramesPerSecond / 1000;
  const std::uint64_t next = (frame / kCursorFrames + 1) * kCursorFrames;  // character changes fall on these too
  // Rounded up, or the caller would wake a frame early: frame 16 starts at 228.57 ms, and 228 ms
  // still counts as frame 15.
  return (next * 1000 + kFramesPerSecond - 1) / kFramesPerSecond;
}

Picture::Picture() : cells_(kTextColumns * kTextRows), indices_(kVgaBytes) {}

bool Picture::Update(BlinkPhase blink, Rect& dirty) {
  const VideoMode mode = video.mode.load();
  if (mode != mode_ || !valid_) {
    mode_ = mode;
    valid_ = false;
    pixels_.assign(static_cast<std::size_t>(Width()) * Height(), 0);
  }
  return mode_ == VideoMode::Text ? UpdateText(blink, dirty) : UpdateGraphics(dirty);
}

bool Picture::UpdateText(BlinkPhase blink, Rect& dirty) {
  const int cursorColumn = video.cursorColumn.load();
  const int cursorRow = video.cursorRow.load();
  int left = kTextColumns, right = -1, top = kTextRows, bottom = -1;
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const int cell = row * kTextColumns + column;
      const std::uint8_t character = PeekByte(video.text[2 * cell]);
      const std::uint8_t attribute = PeekByte(video.text[2 * cell + 1]);
      const CellState state{character, attribute, !(attribute & 0x80) || blink.characters,
                            blink.cursor && column == cursorColumn && row == cursorRow};
      // The state includes the blink results, so a new phase redraws just the blinking cells and
      // the cursor's.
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

bool Picture::UpdateGraphics(Rect& dirty) {
  // Read before the registers are copied: a change counted during the copy makes the next Update
  // read them again.
  const std::uint32_t changes = video.dacChanges.load(std::memory_order_acquire);
  bool allColours = !valid_;
  if (!valid_ || changes != dacChanges_) {
    std::uint8_t dac[kDacBytes];
    CopyDacRegisters(dac);
    std::uint32_t colours[kDacRegisters];
    DacColours(dac, colours);
    // A palette written again with the same colours forces no repaint; a real change repaints
    // every pixel, as an unchanged index may now mean another colour.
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
  // Columns are not tracked, so the changed rows are reported at full width.
  dirty = {0, top, kVgaWidth, bottom - top + 1};
  return true;
}

}  // namespace platform::window
