/*
 * Fetches the property over an X connection opened for this one call; a display that does not
 * open, or a property of another type or format, gives an empty vector.
 */
#include "x11_icon.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace test {

std::vector<unsigned long> ReadNetWmIcon(const std::string& displayName, unsigned long window) {
  Display* display = XOpenDisplay(displayName.c_str());
  if (!display) return {};
  const Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> values;
  // The length is counted in 32-bit units, so at most 1 << 20 values are read.
  if (XGetWindowProperty(display, window, icon, 0, 1 << 20, False, XA_CARDINAL, &type, &format, &count, &left, &data) ==
          Success &&
      type == XA_CARDINAL && format == 32 && data) {
    const auto* items = reinterpret_cast<const unsigned long*>(data);  // Xlib hands 32-bit items as longs
    values.assign(items, items + count);
  }
  if (data) XFree(data);
  XCloseDisplay(display);
  return values;
}

}  // namespace test
