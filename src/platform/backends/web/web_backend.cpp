/*
 * Connects the program's blocking calls to the browser page: waits become yields to the page, and
 * key codes and breaks pushed by the page land in a shared key buffer that the program reads. It
 * also keeps at most one palette recording, started by the page and ended by the page, by a mode
 * set or by a DAC load the recording declines. Each ending passes through EndGif.
 */
#include "platform/backends/web/web_backend.h"

#include <cstdio>
#include <exception>
#include <string>
#include <utility>

#include "platform/backends/web/page_calls.h"
#include "platform/machine/platform.h"
#include "platform/render/gif_file.h"

namespace platform::web {

void WebBackend::PushKeyCodes(std::span<const std::uint8_t> codes, bool repeat) { keys_.Push(codes, repeat); }

void WebBackend::PushBreak() { keys_.PushBreak(); }

bool WebBackend::BufferHasKeyCode() { return !keys_.Empty(); }

int WebBackend::TakeKeyCode() {
  while (!keys_.BreakPending() && keys_.Empty()) morveth_page_yield(-1);
  // A break wins over codes already queued, and is only reported here, not cleared.
  if (keys_.BreakPending()) return kBreakWhileWaiting;
  return keys_.Take();
}

void WebBackend::EmptyKeyBuffer() { keys_.Clear(); }

bool WebBackend::BreakPending() { return keys_.BreakPending(); }

void WebBackend::Sleep(unsigned milliseconds) {
  const double end = morveth_page_now() + milliseconds;
  // A yield may return before its time is up, so the clock is read again against a fixed end.
  // Adding 0.999 rounds up: 0.4 ms left asks for 1 ms rather than 0, which would spin.
  for (double now = morveth_page_now(); now < end; now = morveth_page_now()) {
    morveth_page_yield(static_cast<int>(end - now + 0.999));
  }
}

std::uint64_t WebBackend::Milliseconds() { return static_cast<std::uint64_t>(morveth_page_now()); }

void WebBackend::Bell() { morveth_page_bell(); }

int WebBackend::ToggleGif() {
  if (recording_) {
    EndGif(false);
    return 0;
  }
  if (video.mode.load() != VideoMode::Graphics) return -1;
  recording_.emplace(Milliseconds());
  return 1;
}

void WebBackend::VideoModeSet() {
  if (recording_) EndGif(true);
}

void WebBackend::DacSet() {
  if (recording_ && !recording_->DacLoaded(Milliseconds())) EndGif(false);
}

// The recording ends and goes to the page as a GIF; one that holds nothing (it began after the
// mode set's own load) goes nowhere, but the page still hears that it ended.
void WebBackend::EndGif(bool atModeSet) {
  // Moving from an optional leaves it engaged, so reset() is what marks the recording as over.
  PaletteRecording recording = std::move(*recording_);
  recording_.reset();
  if (atModeSet) {
    recording.StopAtModeSet();
  } else {
    recording.Stop(Milliseconds());
  }
  std::string gif;
  if (!recording.Frames().empty()) {
    try {
      gif = EncodeGif(recording.Frames(), GifSize::Screen);
    } catch (const std::exception& e) {
      // The GIF stays empty after a failure, so the page gets a size of 0, as for a recording
      // without frames.
      std::fprintf(stderr, "morveth: cannot record the GIF: %s\n", e.what());
    }
  }
  morveth_page_gif(reinterpret_cast<const std::uint8_t*>(gif.data()), gif.size());
}

}  // namespace platform::web
