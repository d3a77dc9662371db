/*
 * Each call opens its own connection to the display and closes it before returning, so no X state
 * is shared with the caller. The two pixel readers both go through ReadImage, which fetches the
 * image and brings it to 0xRRGGBB whatever layout the server uses.
 */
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
  // WM_S0 is the selection for screen 0, so a manager on another screen does not count.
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
  // With an empty event mask the server delivers the event to the client that created the window,
  // whatever events it selected. True means only that the request went out, not that the window
  // has closed.
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
  XCloseDisplay(display);
  return true;
}

bool DestroyWindow(const std::string& displayName, unsigned long window) {
  Display* display = XOpenDisplay(displayName.c_str());
  if (!display) return false;
  XDestroyWindow(display, window);
  // Waits until the server has handled the request, so the destroy is done when this returns.
  XSync(display, False);
  XCloseDisplay(display);
  return true;
}

namespace {

// Reads an area of `window`; `width` and `height` of 0 mean the whole window, and come back as
// its size.
bool ReadImage(const std::string& displayName, unsigned long window, int x, int y, int& width, int& height,
               std::vector<std::uint32_t>& pixels) {
  Display* display = XOpenDisplay(displayName.c_str());
  if (!display) return false;
  // The handler holds for the whole process and stays set after this call. With it, a failed
  // XGetImage, as for an area reaching outside the window, comes back as null.
  XSetErrorHandler(IgnoreError);
  XWindowAttributes attributes;
  XImage* image = nullptr;
  if (XGetWindowAttributes(display, window, &attributes)) {
    if (width == 0 && height == 0) width = attributes.width, height = attributes.height;
    image = XGetImage(display, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes,
                      ZPixmap);
  }
  if (image) {
    pixels.resize(static_cast<std::size_t>(width) * height);
    // The usual 24-bit visual in 32-bit little-endian pixels is copied row by row; any other
    // goes through Xlib's own conversion.
    const bool plain = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xFF0000 &&
                       image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
    for (int row = 0; row < height; ++row) {
      std::uint32_t* out = pixels.data() + static_cast<std::size_t>(row) * width;
      if (plain) {
        // Rows start bytes_per_line apart, which padding can make more than width * 4.
        const auto* in =
            reinterpret_cast<const unsigned char*>(image->data) + static_cast<std::size_t>(row) * image->bytes_per_line;
        for (int column = 0; column < width; ++column, in += 4) {
          // The bytes lie blue, green, red, unused: 0x33, 0x22, 0x11 give 0x112233.
          out[column] = std::uint32_t{in[0]} | std::uint32_t{in[1]} << 8 | std::uint32_t{in[2]} << 16;
        }
      } else {
        for (int column = 0; column < width; ++column) out[column] = XGetPixel(image, column, row) & 0xFFFFFF;
      }
    }
    XDestroyImage(image);
  }
  XCloseDisplay(display);
  return image != nullptr;
}

}  // namespace

bool ReadWindowPixels(const std::string& display, unsigned long window, int& width, int& height,
                      std::vector<std::uint32_t>& pixels) {
  // What the caller passed in does not matter; both stay 0 when the window's attributes cannot be
  // read.
  width = height = 0;
  return ReadImage(display, window, 0, 0, width, height, pixels);
}

bool ReadWindowArea(const std::string& display, unsigned long window, int x, int y, int width, int height,
                    std::vector<std::uint32_t>& pixels) {
  // A 0 x 0 area must not reach ReadImage, which would take it for the whole window.
  if (width <= 0 || height <= 0) return false;
  return ReadImage(display, window, x, y, width, height, pixels);
}

}  // namespace test
