// The window backend: the program's screens in an SDL2 window, the keyboard from its events.
#pragma once

#include <filesystem>
#include <functional>

#include "platform/host/window_options.h"

namespace platform {

// Runs `body` on a thread of its own while this thread shows the window and reads its events.
// Returns the exit code of the run; kExitNoDisplay after one line on stderr when no window can
// be opened.
int RunWindowed(const WindowOptions& options, const std::function<void()>& body);

}  // namespace platform
