// The door into the window's module (morveth-window.so), which the program opens only when it
// needs a window (platform/host/window_module.h); the rest of the platform layer is the program's.
#include <functional>

#include "platform/backends/window/window.h"

extern "C" __attribute__((visibility("default"))) int MorvethRunWindowed(const platform::WindowOptions* options,
                                                                         const std::function<void()>* body) {
  return platform::RunWindowed(*options, *body);
}
