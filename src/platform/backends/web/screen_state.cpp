/*
 * Packs the screen into one block of bytes and puts it back. The header holds mode, cursor column,
 * cursor row and a zero; the text cells follow, or in graphics mode the pixels and then the DAC
 * registers. ScreenWatcher compares such blocks to tell whether the screen changed.
 */
#include "platform/backends/web/screen_state.h"

#include <algorithm>

#include "platform/machine/platform.h"

namespace platform::web {

namespace {

constexpr std::size_t kTextBytes = kTextColumns * kTextRows * 2;
constexpr std::size_t kGraphicsBytes = kVgaBytes + kDacBytes;

}  // namespace

std::vector<std::uint8_t> CaptureScreenState() {
  const bool graphics = video.mode.load() == VideoMode::Graphics;
  // The vector starts zeroed, which supplies the fourth header byte that RestoreScreenState
  // requires to be 0.
  std::vector<std::uint8_t> state(kScreenStateHeader + (graphics ? kGraphicsBytes : kTextBytes));
  state[0] = static_cast<std::uint8_t>(video.mode.load());
  state[1] = static_cast<std::uint8_t>(video.cursorColumn.load());
  state[2] = static_cast<std::uint8_t>(video.cursorRow.load());
  std::uint8_t* out = state.data() + kScreenStateHeader;
  if (graphics) {
    for (int i = 0; i < kVgaBytes; ++i) out[i] = PeekByte(video.vga[i]);
    std::uint8_t dac[kDacBytes];
    CopyDacRegisters(dac);
    std::copy(dac, dac + kDacBytes, out + kVgaBytes);
  } else {
    for (std::size_t i = 0; i < kTextBytes; ++i) out[i] = PeekByte(video.text[i]);
  }
  return state;
}

bool RestoreScreenState(std::span<const std::uint8_t> state) {
  // All checks come before the first write, so a refused state leaves the screen as it was. The
  // size is tested first because the header bytes are read next.
  if (state.size() < kScreenStateHeader || state[3] != 0) return false;
  const auto mode = static_cast<VideoMode>(state[0]);
  const bool graphics = mode == VideoMode::Graphics;
  if (!graphics && mode != VideoMode::Text) return false;
  if (state.size() != kScreenStateHeader + (graphics ? kGraphicsBytes : kTextBytes)) return false;
  if (state[1] >= kTextColumns || state[2] >= kTextRows) return false;
  const std::uint8_t* in = state.data() + kScreenStateHeader;
  if (graphics) {
    for (int i = 0; i < kVgaBytes; ++i) PokeByte(video.vga[i], in[i]);
    std::uint8_t dac[kDacBytes];
    std::copy(in + kVgaBytes, in + kGraphicsBytes, dac);
    SetDacRegisters(dac);
  } else {
    for (std::size_t i = 0; i < kTextBytes; ++i) PokeByte(video.text[i], in[i]);
  }
  video.cursorColumn = state[1];
  video.cursorRow = state[2];
  // Set last, once the contents and cursor for that mode are in place.
  video.mode = mode;
  return true;
}

// An empty span means no change. Otherwise the span points into last_ and holds only until a later
// call finds another change.
std::span<const std::uint8_t> ScreenWatcher::Changed() {
  std::vector<std::uint8_t> now = CaptureScreenState();
  if (now == last_) return {};
  last_ = std::move(now);
  return last_;
}

}  // namespace platform::web
