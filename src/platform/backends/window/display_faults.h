// The display going away under the window (the X server ended or killed the connection, the
// window destroyed by another client): one line naming the display and exit code 69, or 70 for
// any other error the server reports, instead of Xlib's own messages and exit code 1.
#pragma once

#include <SDL.h>

namespace platform::window {

// Installs the handlers in the X library SDL uses for `window`, when it is on X11.
void EndOnDisplayFaults(SDL_Window* window);

}  // namespace platform::window
