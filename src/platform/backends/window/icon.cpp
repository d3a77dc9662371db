#include "platform/backends/window/icon.h"

namespace platform::window {

void SetWindowIcon(SDL_Window* window) {
  // SDL only reads the pixels while setting the icon.
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(kIconPixels), kIconSize, kIconSize,
                                                         32, kIconSize * 4, SDL_PIXELFORMAT_RGBA32);
  if (icon == nullptr) return;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

}  // namespace platform::window
