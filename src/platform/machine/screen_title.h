// What the screen shows, in words, for the title of a picture saved from it: the program's
// parts say what they put on the screen, the palette menu what it did to the colours.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// A new screen: the palette notes start again.
void ShowingScreen(std::string_view what);
// The palette menu loaded preset N (1-4), or turned the palette one step down (+1) or up (-1).
void ShowingPreset(int preset);
void ShowingCycleStep(int stepsDown);
// Forgets everything: a new run starts.
void ResetScreenTitle();

// "Mandelbrot picture C (Seahorse), palette 2, 37 steps down". From any thread.
std::string ScreenTitle();

}  // namespace platform
