/*
 * Asks the X server for the current cursor image and looks for any pixel whose alpha is not zero.
 */
#include "x11_pointer.h"

#ifdef MORVETH_TEST_XFIXES
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#endif

namespace test {

std::optional<bool> PointerVisible(const std::string& displayName) {
#ifdef MORVETH_TEST_XFIXES
  Display* display = XOpenDisplay(displayName.c_str());
  if (!display) return std::nullopt;
  int event = 0, error = 0;
  std::optional<bool> visible;
  if (XFixesQueryExtension(display, &event, &error)) {
    if (XFixesCursorImage* image = XFixesGetCursorImage(display)) {
      bool any = false;
      // Each pixel is ARGB, so shifting by 24 leaves the alpha: 0xFF000000, opaque black, counts
      // as visible.
      for (int i = 0; i < image->width * image->height; ++i) any |= (image->pixels[i] >> 24) != 0;
      visible = any;
      XFree(image);
    }
  }
  XCloseDisplay(display);
  return visible;
#else
  (void)displayName;
  return std::nullopt;
#endif
}

}  // namespace test
