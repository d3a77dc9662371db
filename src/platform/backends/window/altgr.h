// Which right Alt is AltGr. SDL reports the key that selects a layout's third level (AltGr on
// a German keyboard, ISO_Level3_Shift to X) as the right Alt, as it reports the right Alt of
// a US keyboard, so a chord with it could be either Alt with a key or a character of the
// layout. On X11 the server says which: the key's own keysym, read from the X event that SDL
// passes on before its own key event. Elsewhere nothing is known, and the keyboard decides by
// the text that follows (keyboard.h).
#pragma once

#include <SDL.h>

#include <cstdint>

namespace platform::window {

class AltGrWatch {
 public:
  // After SDL_Init: on X11, asks SDL for the X events behind its own.
  void Start();

  void Note(const SDL_SysWMmsg& message);
  // Whether a key that selects the third level is down.
  bool Held() const { return heldKeycode_ != 0; }
  // The modifiers of a key press as the layout means them: AltGr as SDL's mode key.
  std::uint16_t Modifiers(std::uint16_t modifiers) const;

 private:
  using LookupKeysym = unsigned long (*)(void* keyEvent, int index);
  LookupKeysym lookup_ = nullptr;
  unsigned int heldKeycode_ = 0;
};

}  // namespace platform::window
