#include "x11_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace test {

namespace {

// A window that goes away while it is read is no reason to end the test program, as Xlib's own
// handler would.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace

bool WindowManagerRunning(const std::string& displayName) {
  Display* display = XOpenDisplay(displayName.c_str());
  if (!display) return false;
  const bool running = XGetSelectionOwner(display, XInternAtom(display, "WM_S0", False)) != None;
  XCloseDisplay(display);
  return running;
}

bool SendCloseRequest(const std::string& displayName, unsigned long window) {
  Display* display = XOpenDisplay(displayName.c_str());
  if (!display) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
  XCloseDisplay(display);
  return true;
}

bool DestroyWindow(const std::string& displayName, unsigned long window) {
  Display* display = XOpenDisplay(displayName.c_str());
  if (!display) return false;
  XDestroyWindow(display, window);
  XSync(display, False);
  XCloseDisplay(display);
  return true;
}

bool ReadWindowPixels(const std::string& displayName, unsigned long window, int& width, int& height,
                      std::vector<std::uint32_t>& pixels) {
  Display* display = XOpenDisplay(displayName.c_str());
  if (!display) return false;
  XSetErrorHandler(IgnoreError);
  XWindowAttributes attributes;
  XImage* image = nullptr;
  if (XGetWindowAttributes(display, window, &attributes)) {
    image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  }
  if (image) {
    width = attributes.width;
    height = attributes.height;
    pixels.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x)
        pixels[static_cast<std::size_t>(y) * width + x] = XGetPixel(image, x, y) & 0xFFFFFF;
    }
    XDestroyImage(image);
  }
  XCloseDisplay(display);
  return image != nullptr;
}

}  // namespace test
