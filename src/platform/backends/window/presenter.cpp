/*
 * Draws each changed picture into the window, either through renderer textures or by scaling into
 * the window's surface, and picks the way that suits the machine. ChoosePresenter tries the
 * candidates in turn, and an SdlFailure thrown while one is being built moves it on to the next.
 * Afterwards the caller only uses Show and SetNotice. Both Show methods keep state between calls,
 * the textures in one and the surface in the other, so an update may carry just the changed
 * rectangle.
 */
#include "platform/backends/window/presenter.h"

#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/backends/window/notice.h"
#include "platform/backends/window/sdl_check.h"

namespace platform::window {

namespace {

SDL_Rect ToSdl(const Rect& r) { return {r.x, r.y, r.w, r.h}; }

// The streaming texture of each mode, uploaded where the picture changed; the renderer scales.
// The sharp way repeats the picture by the whole factor into a target texture with nearest
// sampling, which is then drawn into the window with linear filtering.
class TexturePresenter final : public Presenter {
 public:
  TexturePresenter(SDL_Window* window, const PresenterOptions& options) : options_(options) {
    renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    // Vertical sync is only a wish: its failure is not checked, and just the second attempt may
    // throw.
    if (!renderer_) renderer_ = Check(SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED), "SDL_CreateRenderer");
    text_ = MakeTexture(kTextPixelWidth, kTextPixelHeight, SDL_TEXTUREACCESS_STREAMING, SDL_ScaleModeNearest);
    graphics_ = MakeTexture(kVgaWidth, kVgaHeight, SDL_TEXTUREACCESS_STREAMING, SDL_ScaleModeNearest);
    if (options_.scaler == ScalerKind::Sharp && !SDL_RenderTargetSupported(renderer_)) {
      options_.scaler = ScalerKind::Nearest;  // no way to repeat by the whole factor first
    }
  }
  // Textures go first, because SDL_DestroyRenderer frees those still belonging to the renderer and
  // their pointers would then dangle.
  ~TexturePresenter() override {
    for (SDL_Texture* texture : {text_, graphics_, repeated_, noticeTexture_}) {
      if (texture) SDL_DestroyTexture(texture);
    }
    if (renderer_) SDL_DestroyRenderer(renderer_);
  }

  void Show(const ScreenPicture& picture, const Rect& dirty, bool full) override {
    // Each texture keeps what was last uploaded in its mode, so after a mode switch `dirty` must
    // cover all that differs from that.
    SDL_Texture* texture = picture.Mode() == VideoMode::Text ? text_ : graphics_;
    if (!dirty.Empty()) {
      const SDL_Rect area = ToSdl(dirty);
      // The first changed pixel; the picture's own pitch then steps from row to row. In a picture
      // 720 wide, x 8 and y 16 start at pixel 16 * 720 + 8 = 11528.
      const std::uint32_t* first = picture.Pixels() + static_cast<std::size_t>(dirty.y) * picture.Width() + dirty.x;
      Check(SDL_UpdateTexture(texture, &area, first, picture.Pitch()), "SDL_UpdateTexture");
    } else if (!full) {
      // With `full` and an empty `dirty` the work goes on without an upload, since the texture
      // still holds the picture.
      return;
    }
    int outputWidth = 0, outputHeight = 0;  // device pixels: sharp on high-DPI screens
    Check(SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight), "SDL_GetRendererOutputSize");
    const Rect place = ScreenRect(outputWidth, outputHeight, options_.keepAspect);
    const SDL_Rect target = ToSdl(place);
    if (options_.scaler == ScalerKind::Sharp) {
      const int w = WholeFactor(picture.Width(), place.w) * picture.Width();
      const int h = WholeFactor(picture.Height(), place.h) * picture.Height();
      if (!repeated_ || w != repeatedWidth_ || h != repeatedHeight_) {
        if (repeated_) SDL_DestroyTexture(repeated_);
        // Cleared before MakeTexture, which may throw; the destructor would otherwise destroy the
        // old texture a second time.
        repeated_ = nullptr;
        repeated_ = MakeTexture(w, h, SDL_TEXTUREACCESS_TARGET, SDL_ScaleModeLinear);
        repeatedWidth_ = w;
        repeatedHeight_ = h;
      }
      // Nearest sampling makes each picture pixel a solid block here, so the linear filter of the
      // last copy blends only where blocks meet.
      Check(SDL_SetRenderTarget(renderer_, repeated_), "SDL_SetRenderTarget");
      Check(SDL_RenderCopy(renderer_, texture, nullptr, nullptr), "SDL_RenderCopy");
      // Back to the window, or the clear and the copies below would land in `repeated_`.
      Check(SDL_SetRenderTarget(renderer_, nullptr), "SDL_SetRenderTarget");
      texture = repeated_;
    }
    Check(SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255), "SDL_SetRenderDrawColor");
    // The whole window is cleared and drawn every time, because a renderer's back buffer need not
    // keep its contents after a present.
    Check(SDL_RenderClear(renderer_), "SDL_RenderClear");
    Check(SDL_RenderCopy(renderer_, texture, nullptr, &target), "SDL_RenderCopy");
    if (!notice_.Empty()) DrawNoticeOver(place);
    SDL_RenderPresent(renderer_);
  }

  void SetNotice(const std::string& utf8) override { notice_.Set(utf8); }

  const char* Name() const override { return "texture"; }

 private:
  SDL_Texture* MakeTexture(int width, int height, SDL_TextureAccess access, SDL_ScaleMode mode) {
    SDL_Texture* texture =
        Check(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, access, width, height), "SDL_CreateTexture");
    Check(SDL_SetTextureScaleMode(texture, mode), "SDL_SetTextureScaleMode");
    return texture;
  }

  void DrawNoticeOver(const Rect& place) {
    bool redrawn = false;
    const NoticeImage& image = notice_.For(place, &redrawn);
    // A missing texture counts too: if creating it threw last time, `notice_` already holds the
    // image and no longer reports it as redrawn.
    if (redrawn || !noticeTexture_) {
      if (noticeTexture_) SDL_DestroyTexture(noticeTexture_);
      noticeTexture_ = nullptr;
      noticeTexture_ = MakeTexture(image.width, image.height, SDL_TEXTUREACCESS_STATIC, SDL_ScaleModeNearest);
      Check(SDL_UpdateTexture(noticeTexture_, nullptr, image.pixels.data(), image.width * 4), "SDL_UpdateTexture");
    }
    const Rect where = NoticeRect(place, image);
    // Source and target have the same size, so a notice too large for the place is cut at the
    // right and bottom, not squeezed.
    const SDL_Rect source{0, 0, where.w, where.h};
    const SDL_Rect target = ToSdl(where);
    Check(SDL_RenderCopy(renderer_, noticeTexture_, &source, &target), "SDL_RenderCopy");
  }

  // A copy of its own, as the constructor may change the scaler.
  PresenterOptions options_;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* text_ = nullptr;
  SDL_Texture* graphics_ = nullptr;
  SDL_Texture* repeated_ = nullptr;  // the sharp way's picture repeated by the whole factor
  int repeatedWidth_ = 0, repeatedHeight_ = 0;
  ShownNotice notice_;
  SDL_Texture* noticeTexture_ = nullptr;
};

// The window's surface, scaled into here where the picture changed.
class SurfacePresenter final : public Presenter {
 public:
  SurfacePresenter(SDL_Window* window, const PresenterOptions& options) : window_(window), options_(options) {
    // Asked here so that failure shows at construction. The pointer is not kept, since a resize
    // makes SDL replace the surface.
    Check(SDL_GetWindowSurface(window_), "SDL_GetWindowSurface");
  }

  void Show(const ScreenPicture& picture, const Rect& dirty, bool full) override {
    SDL_Surface* surface = Check(SDL_GetWindowSurface(window_), "SDL_GetWindowSurface");
    const Shape shape{surface->w, surface->h, picture.Width(), picture.Height(), surface};
    // A new surface or another size holds nothing of the earlier picture, so a partial update
    // would leave the rest wrong. The first Show is full as well, because `shape_` starts with a
    // null surface.
    if (!(shape == shape_)) full = true;
    if (!full && dirty.Empty()) return;
    shape_ = shape;
    const Rect place = ScreenRect(surface->w, surface->h, options_.keepAspect);
    scaler_.Configure(options_.scaler, picture.Width(), picture.Height(), place);
    const Rect area = full ? Rect{0, 0, picture.Width(), picture.Height()} : dirty;
    const std::uint32_t format = surface->format->format;
    // Both formats keep red, green and blue in the same bits of a 32-bit word; only the top byte
    // differs in meaning.
    const bool direct = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;

    if (SDL_MUSTLOCK(surface)) Check(SDL_LockSurface(surface), "SDL_LockSurface");
    // Scaled straight into the surface, or for another pixel format into ARGB pixels first.
    std::uint32_t* pixels = static_cast<std::uint32_t*>(surface->pixels);
    // Counted in pixels, which is right only for the direct formats; the others replace it below.
    int pitch = surface->pitch / 4;
    if (!direct) {
      // The contents must last between calls: the union with the notice can take in pixels that
      // this Show did not write. A new size always comes with a full redraw.
      scratch_.resize(static_cast<std::size_t>(surface->w) * surface->h);
      pixels = scratch_.data();
      pitch = surface->w;
    }
    // Needed only when full, as partial updates stay inside `place`.
    if (full) ClearAround(pixels, pitch, surface->w, surface->h, place);
    // `area` is in picture pixels, `written` in window pixels.
    Rect written = scaler_.Scale(picture.Pixels(), area, pixels, pitch);
    // Takes in the black borders, which Scale does not report but which must be converted too.
    if (full) written = {0, 0, surface->w, surface->h};
    // Scaling may have painted over the notice, so it is copied again after any write.
    if (!notice_.Empty() && !written.Empty()) written = Union(written, DrawNoticeOver(pixels, pitch, place));
    if (!direct && !written.Empty()) {
      // The surface is addressed in bytes and the scratch buffer in pixels: at two bytes a pixel,
      // x 10 is 20 bytes in here.
      auto* target = static_cast<std::uint8_t*>(surface->pixels) +
                     static_cast<std::size_t>(written.y) * surface->pitch + written.x * surface->format->BytesPerPixel;
      Check(SDL_ConvertPixels(written.w, written.h, SDL_PIXELFORMAT_ARGB8888,
                              scratch_.data() + static_cast<std::size_t>(written.y) * surface->w + written.x,
                              surface->w * 4, format, target, surface->pitch),
            "SDL_ConvertPixels");
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);

    if (full) {
      Check(SDL_UpdateWindowSurface(window_), "SDL_UpdateWindowSurface");
    } else if (!written.Empty()) {
      const SDL_Rect rect = ToSdl(written);
      Check(SDL_UpdateWindowSurfaceRects(window_, &rect, 1), "SDL_UpdateWindowSurfaceRects");
    }
  }

  void SetNotice(const std::string& utf8) override { notice_.Set(utf8); }

  const char* Name() const override { return "surface"; }

 private:
  // What the last Show drew for. The surface pointer is only compared, never followed, so it may
  // be stale.
  struct Shape {
    int outputWidth = 0, outputHeight = 0, width = 0, height = 0;
    const SDL_Surface* surface = nullptr;
    bool operator==(const Shape&) const = default;
  };

  // The smallest rectangle around both. {8, 8, 100, 24} and {50, 300, 16, 32} give {8, 8, 100,
  // 324}. Empty ones are passed over, since their position would stretch the result.
  static Rect Union(const Rect& a, const Rect& b) {
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    const int x = std::min(a.x, b.x), y = std::min(a.y, b.y);
    return {x, y, std::max(a.x + a.w, b.x + b.w) - x, std::max(a.y + a.h, b.y + b.h) - y};
  }

  // Black where the screen is not.
  static void ClearAround(std::uint32_t* pixels, int pitch, int width, int height, const Rect& place) {
    for (int y = 0; y < height; ++y) {
      std::uint32_t* row = pixels + static_cast<std::size_t>(y) * pitch;
      if (y < place.y || y >= place.y + place.h) {
        std::fill_n(row, width, 0u);
        continue;
      }
      std::fill_n(row, place.x, 0u);
      std::fill(row + place.x + place.w, row + width, 0u);
    }
  }

  // Overwrites without blending. NoticeRect keeps the copy inside `place`, and the returned
  // rectangle tells Show what else to send.
  Rect DrawNoticeOver(std::uint32_t* pixels, int pitch, const Rect& place) {
    const NoticeImage& notice = notice_.For(place);
    const Rect where = NoticeRect(place, notice);
    for (int y = 0; y < where.h; ++y) {
      std::memcpy(pixels + static_cast<std::size_t>(where.y + y) * pitch + where.x,
                  notice.pixels.data() + static_cast<std::size_t>(y) * notice.width, where.w * sizeof(std::uint32_t));
    }
    return where;
  }

  SDL_Window* window_;
  PresenterOptions options_;
  Shape shape_;
  Scaler scaler_;
  std::vector<std::uint32_t> scratch_;
  ShownNotice notice_;
};

}  // namespace

std::unique_ptr<Presenter> MakeTexturePresenter(SDL_Window* window, const PresenterOptions& options) {
  return std::make_unique<TexturePresenter>(window, options);
}

std::unique_ptr<Presenter> MakeSurfacePresenter(SDL_Window* window, const PresenterOptions& options) {
  // The X server's shared-memory images, not a texture behind the surface.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // The hint has to be set before this, as the constructor already asks for the surface.
  return std::make_unique<SurfacePresenter>(window, options);
}

std::unique_ptr<Presenter> ChoosePresenter(SDL_Window* window, const PresenterOptions& options) {
  const char* chosen = std::getenv("MORVETH_PRESENT");
  // Unset and empty mean the same: choose automatically.
  const std::string way = chosen ? chosen : "";
  const char* driver = std::getenv("SDL_RENDER_DRIVER");
  // A named way skips the hardware question, and so does a software render driver, which rules the
  // texture out.
  const bool texture = !way.empty() ? way == "texture"
                                    : !(driver && std::strcmp(driver, "software") == 0) && HasHardwareRendering(window);
  if (texture) {
    try {
      return MakeTexturePresenter(window, options);
    } catch (const SdlFailure&) {
      // No renderer after all: the others still work.
    }
  }
  // A failed automatic texture comes through here, but a failed "texture" by name goes straight to
  // the surface, as does an unknown name.
  if (way.empty() || way == "shm") {
    try {
      return MakeSharedMemoryPresenter(window, options);
    } catch (const SdlFailure&) {
      // Not X11, or an X server that cannot share memory with us: the surface still works.
    }
  }
  // The last resort, so its SdlFailure reaches the caller.
  return MakeSurfacePresenter(window, options);
}

bool HasHardwareRendering([[maybe_unused]] SDL_Window* window) {
#if !defined(SDL_VIDEO_DRIVER_X11)
  return true;  // only X11 is asked
#else
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo refuses a structure whose version is not filled in.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  // SDL has libX11 loaded already; ask it without linking to it.
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  // RTLD_NOLOAD gives null when the library is not loaded yet; whatever cannot be asked counts as
  // hardware.
  if (!x11) return true;
  using QueryExtension = int (*)(void*, const char*, int*, int*, int*);
  auto query = reinterpret_cast<QueryExtension>(dlsym(x11, "XQueryExtension"));
  // Starts true when the function was not found; otherwise one of the three extensions must be
  // present.
  bool found = !query;
  for (const char* name : {"DRI3", "DRI2", "NV-GLX"}) {
    int opcode = 0, event = 0, error = 0;
    if (query && query(info.info.x11.display, name, &opcode, &event, &error)) found = true;
  }
  // Gives back only the reference taken by dlopen; SDL's own keeps the library loaded.
  dlclose(x11);
  return found;
#endif
}

}  // namespace platform::window
