/*
 * Replaces Xlib's two process-wide error handlers with ones that print a single line and end the
 * process. The Xlib functions are looked up by name in the library already loaded, and what the
 * handlers need is stored before they are installed. Builds without X11 support get an empty
 * function.
 */
#include "platform/backends/window/display_faults.h"

#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <dlfcn.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstring>

#include "platform/machine/exit_codes.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#endif

namespace platform::window {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

// Taken when the handlers are installed: a handler must not ask a connection that is gone.
char displayName[256] = "(unknown)";
// Stays null when the lookup fails; the message then has an empty error text.
int (*getErrorText)(Display*, int, char*, int) = nullptr;

[[noreturn]] int OnIoError(Display*) {
  std::fprintf(stderr, "morveth: the display %s went away\n", displayName);
  // _exit skips exit handlers and static destructors, which might use the lost connection again.
  // Standard error is unbuffered, so the line is already out.
  _exit(kExitNoDisplay);
}

[[noreturn]] int OnError(Display* display, XErrorEvent* error) {
  char text[160] = "";
  if (getErrorText) getErrorText(display, error->error_code, text, sizeof text);
  // Line breaks in the server's text become spaces to keep the message on one line.
  for (char* c = text; *c; ++c) {
    if (*c == '\n' || *c == '\r') *c = ' ';
  }
  // These two errors mean that the window or drawable no longer exists, so they share the exit
  // code of a lost display.
  if (error->error_code == BadWindow || error->error_code == BadDrawable) {
    std::fprintf(stderr, "morveth: the window on display %s was destroyed (%s)\n", displayName, text);
    _exit(kExitNoDisplay);
  }
  std::fprintf(stderr, "morveth: the window failed: display %s reports %s (request %d)\n", displayName, text,
               error->request_code);
  _exit(kExitWindowFailed);
}

}  // namespace

void EndOnDisplayFaults(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL requires the caller's version in the struct before it will fill it in.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  // The library SDL has loaded already, whether it was linked or opened by name.
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  // The handle is never closed, which keeps the library loaded for as long as the function
  // pointers may be used.
  if (!x11) return;
  using IoHandler = int (*)(Display*);
  using ErrorHandler = int (*)(Display*, XErrorEvent*);
  auto setIoHandler = reinterpret_cast<IoHandler (*)(IoHandler)>(dlsym(x11, "XSetIOErrorHandler"));
  auto setHandler = reinterpret_cast<ErrorHandler (*)(ErrorHandler)>(dlsym(x11, "XSetErrorHandler"));
  auto displayString = reinterpret_cast<char* (*)(Display*)>(dlsym(x11, "XDisplayString"));
  getErrorText = reinterpret_cast<int (*)(Display*, int, char*, int)>(dlsym(x11, "XGetErrorText"));
  // Both setters must be found, or neither handler is installed; the display name and error text
  // are optional.
  if (!setIoHandler || !setHandler) return;
  if (displayString) {
    if (const char* name = displayString(info.info.x11.display))
      std::snprintf(displayName, sizeof displayName, "%s", name);
  }
  setIoHandler(OnIoError);
  setHandler(OnError);
}

#else

void EndOnDisplayFaults(SDL_Window*) {}

#endif

}  // namespace platform::window
