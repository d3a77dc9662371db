// Getting the picture into the window, in one of two ways:
// - through an SDL renderer and a streaming texture, where the renderer runs on a graphics
//   processor: the picture is uploaded where it changed and scaled by the GPU;
// - into the window's own surface, where there is none (a virtual X server, a remote desktop):
//   scaled here, and only the part that changed is scaled and sent. A software renderer would
//   scale and send the whole window for every frame, even for the blink of the cursor.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>

#include "platform/window/picture.h"

namespace platform::window {

class Presenter {
 public:
  virtual ~Presenter() = default;
  // Shows `picture`. `dirty` (in picture pixels; may be empty) changed since the last call;
  // with `full` the whole window is drawn again (after a resize or an expose).
  virtual void Show(const Picture& picture, const Rect& dirty, bool full) = 0;
  virtual const char* Name() const = 0;
};

// The texture where a graphics processor renders it, else the surface; MORVETH_PRESENT=texture
// or =surface chooses instead. Throws SdlFailure when neither can be made.
std::unique_ptr<Presenter> ChoosePresenter(SDL_Window* window, bool keepAspect);

// Both throw SdlFailure.
std::unique_ptr<Presenter> MakeTexturePresenter(SDL_Window* window, bool keepAspect);
std::unique_ptr<Presenter> MakeSurfacePresenter(SDL_Window* window, bool keepAspect);

// Whether SDL's renderers would run on a graphics processor for this window. On X11 that is
// when the server offers direct rendering (DRI2, DRI3 or NVIDIA's GLX); elsewhere it is taken
// to be so.
bool HasHardwareRendering(SDL_Window* window);

// Nearest-neighbour scaling of the `area` of a picture (`width` x `height` pixels, rows
// `width` apart) to the output pixels of `place` (as PictureRect gives it) that show it.
// `output` is the whole output, rows `outputPitch` pixels apart. Returns the output pixels
// written.
Rect ScaleNearest(const std::uint32_t* picture, int width, int height, const Rect& area, std::uint32_t* output,
                  int outputPitch, const Rect& place);

}  // namespace platform::window
