// Getting the picture into the window, in one of three ways:
// - through an SDL renderer and textures, where the renderer runs on a graphics processor: the
//   picture is uploaded where it changed and scaled by the GPU (for the sharp way, repeated by
//   the whole factor into a texture of its own, then filtered linearly into the window);
// - where there is none (a virtual X server, a remote desktop), scaled here (scaler.h), and
//   only the part that changed is scaled and sent: on X11 through shared memory, where the X
//   server repeats each window row that shows the same as the one above it
//   (shared_memory_presenter.cpp), else into the window's own surface. A software renderer
//   would scale and send the whole window for every frame, even for the blink of the cursor.
// Both place the screen by ScreenRect and draw the notice, when there is one, over it.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/render/scaler.h"
#include "platform/render/screen_picture.h"

namespace platform::window {

struct PresenterOptions {
  bool keepAspect = true;
  ScalerKind scaler = ScalerKind::Sharp;
};

class Presenter {
 public:
  virtual ~Presenter() = default;
  // Shows `picture`. `dirty` (in picture pixels; may be empty) changed since the last call;
  // with `full` the whole window is drawn again (after a resize or an expose).
  virtual void Show(const ScreenPicture& picture, const Rect& dirty, bool full) = 0;
  // The notice over the picture from the next full Show on; "" for none.
  virtual void SetNotice(const std::string& utf8) = 0;
  virtual const char* Name() const = 0;
};

// The texture where a graphics processor renders it, else X11's shared memory, else the
// surface; MORVETH_PRESENT=texture, =shm or =surface chooses instead. Throws SdlFailure when
// none can be made.
std::unique_ptr<Presenter> ChoosePresenter(SDL_Window* window, const PresenterOptions& options);

// Both throw SdlFailure.
std::unique_ptr<Presenter> MakeTexturePresenter(SDL_Window* window, const PresenterOptions& options);
std::unique_ptr<Presenter> MakeSurfacePresenter(SDL_Window* window, const PresenterOptions& options);
std::unique_ptr<Presenter> MakeSharedMemoryPresenter(SDL_Window* window, const PresenterOptions& options);

// Whether SDL's renderers would run on a graphics processor for this window. On X11 that is
// when the server offers direct rendering (DRI2, DRI3 or NVIDIA's GLX); elsewhere it is taken
// to be so.
bool HasHardwareRendering(SDL_Window* window);

}  // namespace platform::window
