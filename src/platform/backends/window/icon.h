// The program's own icon on its window (drawn at build time by tools/icongen).
#pragma once

#include <SDL.h>

namespace platform::window {

constexpr int kIconSize = 64;
extern const unsigned char kIconPixels[kIconSize * kIconSize * 4];  // RGBA, row by row

// Gives the window the icon; a desktop that cannot show it is no failure.
void SetWindowIcon(SDL_Window* window);

}  // namespace platform::window
