// How a window is to be shown, as the command line asks for it: what the program hands to the
// window backend, which it may load as a module of its own.
#pragma once

#include <filesystem>
#include <functional>

namespace platform {

// How the screen's pixels are scaled to the window's (render/scaler.h).
enum class ScalerKind { Nearest, Sharp };

// The largest starting size --scale and the kept settings may ask for, as a multiple of 320x240.
constexpr int kLargestWindowScale = 16;

struct WindowOptions {
  int scale = 0;           // starting window size as a multiple of 320x240 (0: pick one that fits)
  bool keepAspect = true;  // show the screen at 4:3, as on the monitors of the time
  bool fullscreen = false;
  ScalerKind scaler = ScalerKind::Sharp;
  bool rawScreenshots = false;        // PrintScreen saves the screen's own pixels, not the 4:3 enlargement
  std::filesystem::path startFolder;  // where the program was started: screenshots go there last
  bool enlargedGifs = false;          // the palette's GIFs at 1600x1200, not the screen's own 320x200
  // A file dropped on the window, told on the window's thread.
  std::function<void(const std::filesystem::path&)> fileDropped;
  // Which of scale, keepAspect, fullscreen and scaler the command line gave: those win over the
  // settings kept from the last run (backends/window/settings.h).
  bool scaleGiven = false, aspectGiven = false, fullscreenGiven = false, scalerGiven = false;
  bool useSettings = true;  // false: the kept settings are neither read nor written
};

}  // namespace platform
