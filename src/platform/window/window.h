// The window backend: the program's screens in an SDL2 window, the keyboard from its events.
#pragma once

#include <filesystem>
#include <functional>

#include "platform/window/scaler.h"

namespace platform {

struct WindowOptions {
  int scale = 0;           // starting window size as a multiple of 320x240 (0: pick one that fits)
  bool keepAspect = true;  // show the screen at 4:3, as on the monitors of the time
  bool fullscreen = false;
  window::ScalerKind scaler = window::ScalerKind::Sharp;
  bool rawScreenshots = false;        // PrintScreen saves the screen's own pixels, not the 4:3 enlargement
  std::filesystem::path startFolder;  // where the program was started: screenshots go there last
};

// Runs `body` on a thread of its own while this thread shows the window and reads its events.
// Returns the exit code of the run; kExitNoDisplay after one line on stderr when no window can
// be opened.
int RunWindowed(const WindowOptions& options, const std::function<void()>& body);

}  // namespace platform
