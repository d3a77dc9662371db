/*
 * Puts a Picture into an SDL window, either through a streaming texture or by scaling into the
 * window's surface. ChoosePresenter picks one from the environment and the display, and falls back
 * to the surface when the renderer cannot be made. On each Show the caller passes the rectangle
 * that Picture::Update reported; both presenters place the picture with PictureRect, but the
 * texture one redraws its whole output, while the surface one uses ScaleNearest to touch only the
 * output pixels that show the changed part.
 */
#include "platform/window/presenter.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/window/sdl_check.h"

namespace platform::window {

namespace {

SDL_Rect ToSdl(const Rect& r) { return {r.x, r.y, r.w, r.h}; }

// The streaming texture of each mode, uploaded where the picture changed; the renderer scales.
class TexturePresenter final : public Presenter {
 public:
  TexturePresenter(SDL_Window* window, bool keepAspect) : keepAspect_(keepAspect) {
    // Drawing in step with the display is tried first; when that is refused, the same renderer is
    // asked for without it.
    renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer_) renderer_ = Check(SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED), "SDL_CreateRenderer");
    text_ = MakeTexture(kTextPixelWidth, kTextPixelHeight);
    graphics_ = MakeTexture(kVgaWidth, kVgaHeight);
  }
  ~TexturePresenter() override {
    // The textures go first: destroying an SDL renderer frees its textures too, and their pointers
    // would then be stale.
    if (text_) SDL_DestroyTexture(text_);
    if (graphics_) SDL_DestroyTexture(graphics_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
  }

  void Show(const Picture& picture, const Rect& dirty, bool full) override {
    // The texture not in use keeps old pixels. That does no harm on a mode change, because
    // Picture::Update then reports the whole picture as dirty and the upload replaces them all.
    SDL_Texture* texture = picture.Mode() == VideoMode::Text ? text_ : graphics_;
    if (!dirty.Empty()) {
      const SDL_Rect area = ToSdl(dirty);
      // The first changed pixel: for a picture 320 wide and a dirty corner at (8, 2) it is 2 * 320
      // + 8 = 648 pixels in.
      const std::uint32_t* first = picture.Pixels() + static_cast<std::size_t>(dirty.y) * picture.Width() + dirty.x;
      Check(SDL_UpdateTexture(texture, &area, first, picture.Pitch()), "SDL_UpdateTexture");
    } else if (!full) {
      return;
    }
    int outputWidth = 0, outputHeight = 0;  // device pixels: sharp on high-DPI screens
    Check(SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight), "SDL_GetRendererOutputSize");
    const SDL_Rect target =
        ToSdl(PictureRect(outputWidth, outputHeight, picture.Width(), picture.Height(), keepAspect_));
    Check(SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255), "SDL_SetRenderDrawColor");
    // SDL does not keep the back buffer's contents after a present, so borders and picture are
    // drawn anew even for a small change.
    Check(SDL_RenderClear(renderer_), "SDL_RenderClear");
    Check(SDL_RenderCopy(renderer_, texture, nullptr, &target), "SDL_RenderCopy");
    SDL_RenderPresent(renderer_);
  }

  const char* Name() const override { return "texture"; }

 private:
  SDL_Texture* MakeTexture(int width, int height) {
    SDL_Texture* texture = Check(
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height),
        "SDL_CreateTexture");
    Check(SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest), "SDL_SetTextureScaleMode");
    return texture;
  }

  bool keepAspect_;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* text_ = nullptr;
  SDL_Texture* graphics_ = nullptr;
};

// The window's surface, scaled into here where the picture changed.
class SurfacePresenter final : public Presenter {
 public:
  SurfacePresenter(SDL_Window* window, bool keepAspect) : window_(window), keepAspect_(keepAspect) {
    Check(SDL_GetWindowSurface(window_), "SDL_GetWindowSurface");
  }

  void Show(const Picture& picture, const Rect& dirty, bool full) override {
    // Asked for on each call, since a resize makes the earlier surface invalid.
    SDL_Surface* surface = Check(SDL_GetWindowSurface(window_), "SDL_GetWindowSurface");
    const Shape shape{surface->w, surface->h, picture.Width(), picture.Height(), surface};
    // A new surface, window size or picture size means that what was drawn before no longer lines
    // up, so a dirty part alone would not do.
    if (!(shape == shape_)) full = true;
    if (!full && dirty.Empty()) return;
    shape_ = shape;
    const Rect place = PictureRect(surface->w, surface->h, picture.Width(), picture.Height(), keepAspect_);
    const Rect area = full ? Rect{0, 0, picture.Width(), picture.Height()} : dirty;
    const std::uint32_t format = surface->format->format;
    // Both formats keep red, green and blue in the same bits as the picture and differ only in the
    // top byte, so no conversion is needed.
    const bool direct = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;

    if (SDL_MUSTLOCK(surface)) Check(SDL_LockSurface(surface), "SDL_LockSurface");
    // Clears the borders, which ScaleNearest does not write because it stays inside `place`.
    if (full) std::memset(surface->pixels, 0, static_cast<std::size_t>(surface->pitch) * surface->h);
    Rect written;
    if (direct) {
      // ScaleNearest counts its pitch in pixels, SDL in bytes, hence the division by 4.
      written = ScaleNearest(picture.Pixels(), picture.Width(), picture.Height(), area,
                             static_cast<std::uint32_t*>(surface->pixels), surface->pitch / 4, place);
    } else {
      // Another pixel format: scale into ARGB pixels, then convert what was written.
      scratch_.resize(static_cast<std::size_t>(surface->w) * surface->h);
      // The scratch buffer has the surface's width and height, so `written` names the same pixels
      // in both, though their pitches differ.
      written = ScaleNearest(picture.Pixels(), picture.Width(), picture.Height(), area, scratch_.data(), surface->w,
                             place);
      if (!written.Empty()) {
        auto* target = static_cast<std::uint8_t*>(surface->pixels) +
                       static_cast<std::size_t>(written.y) * surface->pitch +
                       written.x * surface->format->BytesPerPixel;
        Check(SDL_ConvertPixels(written.w, written.h, SDL_PIXELFORMAT_ARGB8888,
                                scratch_.data() + static_cast<std::size_t>(written.y) * surface->w + written.x,
                                surface->w * 4, format, target, surface->pitch),
              "SDL_ConvertPixels");
      }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);

    // A full redraw must send the cleared borders as well; otherwise the rectangle just written is
    // enough.
    if (full) {
      Check(SDL_UpdateWindowSurface(window_), "SDL_UpdateWindowSurface");
    } else if (!written.Empty()) {
      const SDL_Rect rect = ToSdl(written);
      Check(SDL_UpdateWindowSurfaceRects(window_, &rect, 1), "SDL_UpdateWindowSurfaceRects");
    }
  }

  const char* Name() const override { return "surface"; }

 private:
  struct Shape {
    int outputWidth = 0, outputHeight = 0, width = 0, height = 0;
    const SDL_Surface* surface = nullptr;
    bool operator==(const Shape&) const = default;
  };

  SDL_Window* window_;
  bool keepAspect_;
  Shape shape_;
  std::vector<std::uint32_t> scratch_;
};

}  // namespace

std::unique_ptr<Presenter> MakeTexturePresenter(SDL_Window* window, bool keepAspect) {
  return std::make_unique<TexturePresenter>(window, keepAspect);
}

std::unique_ptr<Presenter> MakeSurfacePresenter(SDL_Window* window, bool keepAspect) {
  // The X server's shared-memory images, not a texture behind the surface.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // The hint has to be set before the constructor first asks for the surface, as SDL then decides
  // how to back it.
  return std::make_unique<SurfacePresenter>(window, keepAspect);
}

std::unique_ptr<Presenter> ChoosePresenter(SDL_Window* window, bool keepAspect) {
  const char* chosen = std::getenv("MORVETH_PRESENT");
  const char* driver = std::getenv("SDL_RENDER_DRIVER");
  // A non-empty MORVETH_PRESENT decides alone, and any value but "texture" means the surface.
  // Without it, a software render driver rules the texture out before the display is asked.
  bool texture = chosen && *chosen ? std::strcmp(chosen, "texture") == 0
                                   : !(driver && std::strcmp(driver, "software") == 0) && HasHardwareRendering(window);
  if (texture) {
    try {
      return MakeTexturePresenter(window, keepAspect);
    } catch (const SdlFailure&) {
      // No renderer after all: the surface still works.
    }
  }
  return MakeSurfacePresenter(window, keepAspect);
}

bool HasHardwareRendering(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL reads this version to learn the layout of `info`, so it must be filled in before the call.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  // SDL has libX11 loaded already; ask it without linking to it.
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!x11) return true;
  using QueryExtension = int (*)(void*, const char*, int*, int*, int*);
  auto query = reinterpret_cast<QueryExtension>(dlsym(x11, "XQueryExtension"));
  // If the query function cannot be found, the answer is true, as in the other cases where nothing
  // can be learned.
  bool found = !query;
  for (const char* name : {"DRI3", "DRI2", "NV-GLX"}) {
    int opcode = 0, event = 0, error = 0;
    if (query && query(info.info.x11.display, name, &opcode, &event, &error)) found = true;
  }
  // Gives back the reference that dlopen took; SDL's own keeps the library loaded.
  dlclose(x11);
  return found;
}

Rect ScaleNearest(const std::uint32_t* picture, int width, int height, const Rect& area, std::uint32_t* output,
                  int outputPitch, const Rect& place) {
  if (area.Empty() || place.Empty()) return {};
  // Output column x shows picture column x * width / place.w: those of the area's columns
  // start at the first x with x * width >= area.x * place.w.
  auto first = [](int a, int outputSize, int size) {
    // Division rounded up, in 64 bits so the product cannot overflow. With 320 columns shown in
    // 480, picture column 1 gives x0 = 799 / 320 = 2 and x1 = 1279 / 320 = 3: output column 2
    // alone shows it.
    return static_cast<int>((static_cast<long long>(a) * outputSize + size - 1) / size);
  };
  const int x0 = first(area.x, place.w, width), x1 = first(area.x + area.w, place.w, width);
  const int y0 = first(area.y, place.h, height), y1 = first(area.y + area.h, place.h, height);
  // When shrinking, a narrow area may have no output pixel: with 320 columns shown in 160, column
  // 1 gives x0 = x1 = 1.
  if (x1 <= x0 || y1 <= y0) return {};
  std::vector<int> columns(static_cast<std::size_t>(x1 - x0));
  for (int x = x0; x < x1; ++x) columns[x - x0] = static_cast<int>(static_cast<long long>(x) * width / place.w);
  int previousRow = -1;
  std::uint32_t* previous = nullptr;
  for (int y = y0; y < y1; ++y) {
    const int row = static_cast<int>(static_cast<long long>(y) * height / place.h);
    std::uint32_t* out = output + static_cast<std::size_t>(place.y + y) * outputPitch + place.x + x0;
    if (row == previousRow) {
      // Rows never decrease, so equal ones are adjacent; at three times the height, two of three
      // output rows are plain copies.
      std::memcpy(out, previous, columns.size() * sizeof *out);
      continue;
    }
    const std::uint32_t* in = picture + static_cast<std::size_t>(row) * width;
    for (std::size_t i = 0; i < columns.size(); ++i) out[i] = in[columns[i]];
    previousRow = row;
    previous = out;
  }
  return {place.x + x0, place.y + y0, x1 - x0, y1 - y0};
}

}  // namespace platform::window
