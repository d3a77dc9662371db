// A window on the X server as the real-window tests see it: closed as a window manager closes
// it, and its pixels read back. Kept apart because Xlib's macros (None, Bool, Status) clash with
// GoogleTest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test {

// Whether a window manager runs on `display` (it owns the screen's WM_S0 selection).
bool WindowManagerRunning(const std::string& display);

// Sends WM_DELETE_WINDOW to `window` on `display`; false when the display cannot be opened.
bool SendCloseRequest(const std::string& display, unsigned long window);

// Destroys `window` as another client can; false when the display cannot be opened.
bool DestroyWindow(const std::string& display, unsigned long window);

// The window's pixels as 0xRRGGBB; false when they cannot be read.
bool ReadWindowPixels(const std::string& display, unsigned long window, int& width, int& height,
                      std::vector<std::uint32_t>& pixels);

// The pixels of the window's `width` x `height` area at `x`, `y`, row by row, as 0xRRGGBB;
// false when they cannot be read. A small area is read far sooner than a whole 4K window.
bool ReadWindowArea(const std::string& display, unsigned long window, int x, int y, int width, int height,
                    std::vector<std::uint32_t>& pixels);

}  // namespace test
