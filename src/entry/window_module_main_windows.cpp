// Windows: the window is linked into the program, which opens it through here.
#include <functional>

#include "platform/backends/window/window.h"
#include "platform/host/window_module.h"

namespace platform {

int RunWindowedFromModule(const WindowOptions& options, const std::function<void()>& body) {
  return RunWindowed(options, body);
}

}  // namespace platform
