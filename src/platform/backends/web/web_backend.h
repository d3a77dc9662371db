// The web backend: the program runs in a Web Worker as ordinary blocking code, so a long
// drawing never holds up the page. Every wait (a key read with nothing typed, a pause) hands
// the worker back to the browser until a key arrives or the time is up; that is when the page
// is given the screen, if it changed, and when keys, Ctrl-Break and files come in.
//
// The page turns its keyboard events into PC key codes (page_keys.h), into the keyboard
// buffer the window keeps too (machine/key_buffer.h).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/machine/backend.h"
#include "platform/machine/key_buffer.h"
#include "platform/render/palette_recording.h"

namespace platform::web {

class WebBackend final : public Backend {
 public:
  // --- the page ---
  void PushKeyCodes(std::span<const std::uint8_t> codes, bool repeat);
  // Ctrl-Break: remembered, and leaves a 0 waiting, so a running palette cycle stops for it.
  void PushBreak();
  // The page's GIF button: starts a recording of the palette as it turns while a picture is
  // shown (1), or ends the one going on (0), whose GIF goes to the page; -1 with no picture.
  int ToggleGif();

  // --- the program ---
  bool BufferHasKeyCode() override;
  int TakeKeyCode() override;
  void EmptyKeyBuffer() override;
  bool BreakPending() override;
  void Sleep(unsigned milliseconds) override;
  std::uint64_t Milliseconds() override;
  void Bell() override;
  void VideoModeSet() override;
  void DacSet() override;

 private:
  void EndGif(bool atModeSet);

  KeyBuffer keys_;
  std::optional<PaletteRecording> recording_;
};

}  // namespace platform::web
