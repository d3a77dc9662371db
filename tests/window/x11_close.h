// Closing a window as a window manager does, for the real-window tests. Kept apart because
// Xlib's macros (None, Bool, Status) clash with GoogleTest.
#pragma once

#include <string>

namespace test {

// Sends WM_DELETE_WINDOW to `window` on `display`; false when the display cannot be opened.
bool SendCloseRequest(const std::string& display, unsigned long window);

}  // namespace test
