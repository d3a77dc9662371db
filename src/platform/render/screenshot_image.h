// A screenshot as the window and the page both save it: the screen as the window shows it, at
// the monitor's shape (a picture repeated exactly 5 x 6 times to 1600x1200, the text screen
// enlarged the sharp way to the same size), named after the local time it was taken.
#pragma once

#include <ctime>
#include <string>

#include "platform/render/screen_render.h"

namespace platform {

// `screen` (as RenderScreen draws it) as the window shows it, at 1600x1200 with `keepAspect`,
// else 1600x1000, with square pixels.
ScreenImage EnlargedScreen(const ScreenImage& screen, bool keepAspect);

// The name of the `n`th screenshot (from 1) taken in the second `local`:
// morveth-YYYYMMDD-HHMMSS.png, then -2, -3 … for more in the same second (.gif for a GIF).
std::string ScreenshotName(const std::tm& local, int n, const std::string& extension = ".png");

}  // namespace platform
