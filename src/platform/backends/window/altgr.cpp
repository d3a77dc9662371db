#include "platform/backends/window/altgr.h"

#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <dlfcn.h>
#endif

namespace platform::window {

namespace {

constexpr unsigned long kIsoLevel3Shift = 0xFE03;  // X's keysyms
constexpr unsigned long kModeSwitch = 0xFF7E;

}  // namespace

void AltGrWatch::Start() {
#if defined(SDL_VIDEO_DRIVER_X11)
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || SDL_strcmp(driver, "x11") != 0) return;
  // SDL has libX11 loaded already when the display is X11's; ask it without linking to it.
  if (void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD)) {
    lookup_ = reinterpret_cast<LookupKeysym>(dlsym(x11, "XLookupKeysym"));
    dlclose(x11);  // SDL still holds it
  }
  if (lookup_) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#endif
}

void AltGrWatch::Note([[maybe_unused]] const SDL_SysWMmsg& message) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (!lookup_ || message.subsystem != SDL_SYSWM_X11) return;
  XEvent event = message.msg.x11.event;
  if (event.type == KeyPress) {
    const unsigned long keysym = lookup_(&event.xkey, 0);
    if (keysym == kIsoLevel3Shift || keysym == kModeSwitch) heldKeycode_ = event.xkey.keycode;
  } else if (event.type == KeyRelease && event.xkey.keycode == heldKeycode_) {
    heldKeycode_ = 0;
  } else if (event.type == FocusOut) {
    heldKeycode_ = 0;  // its release will not be seen
  }
#endif
}

std::uint16_t AltGrWatch::Modifiers(std::uint16_t modifiers) const {
  if (!Held()) return modifiers;
  return static_cast<std::uint16_t>((modifiers & ~KMOD_RALT) | KMOD_MODE);
}

}  // namespace platform::window
