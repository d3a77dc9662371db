// The picture into an X11 window through shared memory, scaled here where there is no
// graphics processor (a virtual X server, a remote-looking desktop): like the surface
// presenter, but only the window rows that differ from the row above them are made and put in
// memory the X server reads; the server then copies each into every window row that shows it.
// At 2880x2160 a picture is some 360 such rows instead of 2160, so a cycling palette costs a
// sixth of the memory traffic of writing the whole window.
#include <SDL_syswm.h>

#include "platform/backends/window/notice.h"
#include "platform/backends/window/presenter.h"
#include "platform/backends/window/sdl_check.h"

#if defined(MORVETH_HAS_X11_SHM)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cerrno>
#include <cstring>
#include <vector>
#endif

namespace platform::window {

#if defined(MORVETH_HAS_X11_SHM)

namespace {

bool attachFailed = false;
int NoteAttachFailure(Display*, XErrorEvent*) {
  attachFailed = true;
  return 0;
}

class SharedMemoryPresenter final : public Presenter {
 public:
  SharedMemoryPresenter(SDL_Window* window, const PresenterOptions& options) : window_(window), options_(options) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
      throw SdlFailure{"shared memory: not an X11 window"};
    }
    display_ = info.info.x11.display;
    xWindow_ = info.info.x11.window;
    if (!XShmQueryExtension(display_)) throw SdlFailure{"shared memory: the X server has no MIT-SHM"};
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, xWindow_, &attributes)) throw SdlFailure{"shared memory: no window attributes"};
    visual_ = attributes.visual;
    depth_ = attributes.depth;
    if (visual_->red_mask != 0xFF0000 || visual_->green_mask != 0xFF00 || visual_->blue_mask != 0xFF) {
      throw SdlFailure{"shared memory: the window's pixels are not 8-bit RGB"};
    }
    XGCValues values{};
    values.graphics_exposures = False;
    values.foreground = 0;
    gc_ = XCreateGC(display_, xWindow_, GCGraphicsExposures | GCForeground, &values);
    Reserve(1, 1);  // fails here, while another presenter can still be chosen
  }
  ~SharedMemoryPresenter() override {
    Release();
    if (gc_) XFreeGC(display_, gc_);
  }

  void Show(const ScreenPicture& picture, const Rect& dirty, bool full) override {
    int width = 0, height = 0;
    SDL_GetWindowSizeInPixels(window_, &width, &height);
    const Shape shape{width, height, picture.Width(), picture.Height()};
    if (!(shape == shape_)) full = true;
    if (!full && dirty.Empty()) return;
    shape_ = shape;
    const Rect place = ScreenRect(width, height, options_.keepAspect);
    if (place.Empty()) return;
    scaler_.Configure(options_.scaler, picture.Width(), picture.Height(), place);
    const int distinct = Scaler::DistinctRowsAtMost(picture.Height());
    const NoticeImage* notice = notice_.Empty() ? nullptr : &notice_.For(place);
    const int noticeRows = notice ? notice->height : 0;
    Reserve(place.w, distinct + noticeRows);

    if (full) {
      // Black where the screen is not.
      XFillRectangle(display_, xWindow_, gc_, 0, 0, width, place.y);
      XFillRectangle(display_, xWindow_, gc_, 0, place.y + place.h, width, height - place.y - place.h);
      XFillRectangle(display_, xWindow_, gc_, 0, place.y, place.x, place.h);
      XFillRectangle(display_, xWindow_, gc_, place.x + place.w, place.y, width - place.x - place.w, place.h);
    }
    const Rect area = full ? Rect{0, 0, picture.Width(), picture.Height()} : dirty;
    auto* rows = reinterpret_cast<std::uint32_t*>(image_->data);
    const int pitch = image_->bytes_per_line / 4;
    const Rect written = scaler_.ScaleDistinctRows(picture.Pixels(), area, rows, pitch, rowOf_);
    // Each run of window rows that shows rows made one after another is one request.
    for (std::size_t i = 0; i < rowOf_.size();) {
      std::size_t end = i + 1;
      while (end < rowOf_.size() && rowOf_[end] == rowOf_[end - 1] + 1) ++end;
      XShmPutImage(display_, xWindow_, gc_, image_, written.x - place.x, rowOf_[i], written.x,
                   written.y + static_cast<int>(i), written.w, static_cast<unsigned>(end - i), False);
      i = end;
    }
    if (noticeRows > 0 && !written.Empty()) {
      const Rect where = NoticeRect(place, *notice);
      for (int y = 0; y < where.h; ++y) {
        std::memcpy(rows + static_cast<std::size_t>(distinct + y) * pitch,
                    notice->pixels.data() + static_cast<std::size_t>(y) * notice->width,
                    where.w * sizeof(std::uint32_t));
      }
      XShmPutImage(display_, xWindow_, gc_, image_, 0, distinct, where.x, where.y, where.w, where.h, False);
    }
    // The server has read the rows before they are made again.
    XSync(display_, False);
  }

  void SetNotice(const std::string& utf8) override { notice_.Set(utf8); }

  const char* Name() const override { return "shm"; }

 private:
  struct Shape {
    int outputWidth = 0, outputHeight = 0, width = 0, height = 0;
    bool operator==(const Shape&) const = default;
  };

  // Shared memory for `rows` rows of `width` pixels, kept while it is large enough.
  void Reserve(int width, int rows) {
    if (image_ && image_->width >= width && image_->height >= rows) return;
    Release();
    image_ = XShmCreateImage(display_, visual_, depth_, ZPixmap, nullptr, &segment_, width, rows);
    if (!image_) throw SdlFailure{"shared memory: XShmCreateImage failed"};
    if (image_->bits_per_pixel != 32) {
      Release();
      throw SdlFailure{"shared memory: the window's pixels are not 32 bits"};
    }
    segment_.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * rows, IPC_CREAT | 0600);
    if (segment_.shmid < 0) {
      Release();
      throw SdlFailure{std::string("shared memory: shmget: ") + std::strerror(errno)};
    }
    segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
    segment_.readOnly = False;
    // An X server elsewhere cannot attach it; it says so only by an error, later.
    attachFailed = false;
    auto* previous = XSetErrorHandler(NoteAttachFailure);
    const bool attached = segment_.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(display_, &segment_);
    XSync(display_, False);
    XSetErrorHandler(previous);
    shmctl(segment_.shmid, IPC_RMID, nullptr);  // gone once both sides have let go of it
    if (!attached || attachFailed) {
      attached_ = false;
      Release();
      throw SdlFailure{"shared memory: the X server cannot attach it"};
    }
    attached_ = true;
  }

  void Release() {
    if (!image_) return;
    if (attached_) XShmDetach(display_, &segment_);
    attached_ = false;
    XSync(display_, False);
    image_->data = nullptr;
    XDestroyImage(image_);
    image_ = nullptr;
    if (segment_.shmaddr && segment_.shmaddr != reinterpret_cast<char*>(-1)) shmdt(segment_.shmaddr);
    segment_ = {};
  }

  SDL_Window* window_;
  PresenterOptions options_;
  Display* display_ = nullptr;
  ::Window xWindow_ = 0;
  Visual* visual_ = nullptr;
  int depth_ = 0;
  GC gc_ = nullptr;
  XShmSegmentInfo segment_{};
  XImage* image_ = nullptr;
  bool attached_ = false;
  Shape shape_;
  Scaler scaler_;
  std::vector<int> rowOf_;
  ShownNotice notice_;
};

}  // namespace

std::unique_ptr<Presenter> MakeSharedMemoryPresenter(SDL_Window* window, const PresenterOptions& options) {
  return std::make_unique<SharedMemoryPresenter>(window, options);
}

#else

std::unique_ptr<Presenter> MakeSharedMemoryPresenter(SDL_Window*, const PresenterOptions&) {
  throw SdlFailure{"shared memory: built without X11"};
}

#endif

}  // namespace platform::window
