// How a window is to be shown, as the command line asks for it: what the program hands to the
// window backend, which it may load as a module of its own.
#pragma once

#include <filesystem>

#include "platform/render/palette_recording.h"

namespace platform {

// How the screen's pixels are scaled to the window's (render/scaler.h).
enum class ScalerKind { Nearest, Sharp };

struct WindowOptions {
  int scale = 0;           // starting window size as a multiple of 320x240 (0: pick one that fits)
  bool keepAspect = true;  // show the screen at 4:3, as on the monitors of the time
  bool fullscreen = false;
  ScalerKind scaler = ScalerKind::Sharp;
  bool rawScreenshots = false;        // PrintScreen saves the screen's own pixels, not the 4:3 enlargement
  std::filesystem::path startFolder;  // where the program was started: screenshots go there last
  GifSize gifSize = GifSize::Screen;  // how large the palette's GIFs are
};

}  // namespace platform
