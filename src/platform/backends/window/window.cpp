// The window: SDL's event loop and the presentation on this (the main) thread, the program on
// a thread of its own. The program never yields while it draws, so this thread looks at video
// memory at the display's rate while the program works, and sleeps in SDL's event wait while
// it waits (waking only for the text screen's blink, a title to restore or the bell's end).
#include "platform/backends/window/window.h"

#include <SDL.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <thread>

#include "platform/backends/window/altgr.h"
#include "platform/backends/window/bell.h"
#include "platform/backends/window/display_faults.h"
#include "platform/backends/window/icon.h"
#include "platform/backends/window/keyboard.h"
#include "platform/backends/window/presenter.h"
#include "platform/backends/window/screenshot.h"
#include "platform/backends/window/sdl_check.h"
#include "platform/backends/window/settings.h"
#include "platform/backends/window/signals.h"
#include "platform/backends/window/window_backend.h"
#include "platform/host/file_output.h"
#include "platform/host/one_line.h"
#include "platform/host/settings_file.h"
#include "platform/machine/exit_codes.h"
#include "platform/render/gif_file.h"
#include "platform/render/screen_picture.h"

namespace platform {

namespace window {

namespace {

// The graphics screen's height at 4:3, where its 320 columns make pixels as tall as wide.
constexpr int kFourByThreeHeight = kVgaWidth * 3 / 4;

constexpr const char* kTitle = "MORVETH";
constexpr std::uint64_t kMessageMs = 2000;  // a screenshot's message in the title and over the picture
// After the close button, how long the program may take to reach a wait and end by itself
// before the process ends without it (a drawing cannot be interrupted).
constexpr auto kCloseGrace = std::chrono::milliseconds(50);
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();
constexpr int kLongestWaitMs = 10000;
// Larger than any screen, and small enough that its pixels can be had: a window resized beyond
// it (by another program) is brought back to it rather than lost for want of memory.
constexpr int kLargestWindow = 8192;
constexpr std::uint64_t kPointerRestMs = 2000;  // in a window, the pointer hides after this long still

// A warning that does not stop the run (the window works on without what failed).
void Warn(const std::string& what) { std::fprintf(stderr, "morveth: %s\n", what.c_str()); }

class Session {
 public:
  Session(const WindowOptions& options, std::filesystem::path settingsFile)
      : options_(options),
        settingsFile_(std::move(settingsFile)),
        backend_(&Session::WakeFromProgram, this),
        signals_([this] { return backend_.PushBreak(); }) {}
  ~Session();

  // Opens the window; throws SdlFailure.
  void Open();
  int Run(const std::function<void()>& body);

 private:
  static void WakeFromProgram(void* self);
  std::uint64_t Now() const { return SDL_GetTicks64(); }

  void HandleEvent(const SDL_Event& event);
  void HandleKey(const SDL_KeyboardEvent& key);
  void Dispatch(const std::vector<KeyboardTranslator::Output>& outputs);
  void ToggleFullscreen();
  void TakeScreenshot();
  void ToggleRecording();
  void SaveRecordings();
  void Announce(const std::string& message);
  void SetTitle(const std::string& title);
  void UpdateTitle(std::uint64_t now);
  // Brings the texture up to date and presents when anything changed (or `force`).
  void Present(bool force);
  [[noreturn]] void EndAfterClose();
  int StartingScale() const;
  bool Fullscreen() const;
  void NoteWindowSize(int width, int height);
  void KeepSettings();
  void ShowPointer(bool shown);
  void PointerMoved(std::uint64_t now);
  int FramePeriodMs() const;
  bool Visible() const;
  void LogFirstFrame();

  WindowOptions options_;
  std::filesystem::path settingsFile_;  // empty: no settings kept
  int windowedScale_ = 1;               // the window's size, out of full screen, as a multiple of 320x240
  bool pointerShown_ = true;
  std::uint64_t hidePointerAt_ = kNever;
  WindowBackend backend_;
  std::atomic<Uint32> wakeEvent_{0};  // 0 until SDL has given one
  std::atomic<bool> wakeQueued_{false};
  // Made before any other thread, so that every thread leaves SIGINT and the terminating
  // signals to it.
  SignalWatch signals_;
  KeyboardTranslator keyboard_;
  AltGrWatch altGr_;
  ScreenPicture picture_;
  Speaker speaker_;

  SDL_Window* window_ = nullptr;
  std::unique_ptr<Presenter> presenter_;

  std::thread program_;
  bool needPresent_ = true;
  bool presentedOnce_ = false;
  std::uint32_t bellsSeen_ = 0;
  std::string title_;
  std::string message_;  // shown after the title and over the picture until messageUntil_
  std::uint64_t messageUntil_ = 0;
  bool noticeShown_ = false;
  bool closing_ = false;
  TypematicRepeat repeat_;
};

// SDL is not shut down: the process ends right after, and its connections go with it. On X11
// a wake-up sent from the program's thread may still be on its way to the destroyed window;
// SDL_Quit would read the server's complaint about it and Xlib would end the process with
// exit code 1 instead of the program's own.
Session::~Session() {
  presenter_.reset();
  if (window_) SDL_DestroyWindow(window_);
}

void Session::WakeFromProgram(void* self) {
  auto* session = static_cast<Session*>(self);
  const Uint32 type = session->wakeEvent_.load();
  if (type == 0) return;                            // not started yet: the event loop looks before it first waits
  if (session->wakeQueued_.exchange(true)) return;  // one is on its way already
  SDL_Event event{};
  event.type = type;
  if (SDL_PushEvent(&event) != 1) session->wakeQueued_.store(false);
}

int Session::StartingScale() const {
  if (options_.scale > 0) return options_.scale;
  // The largest multiple of 320x240 that fits in nine tenths of the desktop.
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 2;
  const int across = usable.w * 9 / 10 / kVgaWidth;
  const int down = usable.h * 9 / 10 / (options_.keepAspect ? kFourByThreeHeight : kVgaHeight);
  return std::clamp(std::min(across, down), 1, 8);
}

void Session::Open() {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_APP_NAME, kTitle);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the signals are the SignalWatch's
  std::string displays;                           // for a message: which display it was
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (x11 && *x11) displays = std::string("DISPLAY=") + x11;
  if (wayland && *wayland)
    displays += (displays.empty() ? "WAYLAND_DISPLAY=" : ", WAYLAND_DISPLAY=") + std::string(wayland);
#ifdef _WIN32
  const bool chooseDriver = false;  // Windows has its own, and no other
#else
  const bool chooseDriver = !std::getenv("SDL_VIDEODRIVER");
#endif
  if (chooseDriver) {
    // Only the desktop's own display: SDL would otherwise fall back to drawing off the screen.
    std::string drivers = x11 && *x11 ? "x11" : "";
    if (wayland && *wayland) drivers += drivers.empty() ? "wayland" : ",wayland";
    if (drivers.empty()) throw SdlFailure{"no display (neither DISPLAY nor WAYLAND_DISPLAY is set)"};
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    throw SdlFailure{"no display " + (displays.empty() ? std::string("named") : displays) + " (" + SDL_GetError() +
                     ")"};
  }
  const Uint32 wake = SDL_RegisterEvents(1);
  if (wake == static_cast<Uint32>(-1)) throw SdlFailure{std::string("SDL_RegisterEvents: ") + SDL_GetError()};
  wakeEvent_.store(wake);
  altGr_.Start();

  const int scale = StartingScale();
  windowedScale_ = scale;
  const int width = kVgaWidth * scale;
  const int height = (options_.keepAspect ? kFourByThreeHeight : kVgaHeight) * scale;
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  title_ = kTitle;
  // Hidden and untitled until the presenter is made: an OpenGL renderer makes the window anew.
  window_ = Check(SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags),
                  "SDL_CreateWindow");
  SDL_SetWindowMinimumSize(window_, kVgaWidth / 2, kVgaHeight / 2);
  SDL_SetWindowMaximumSize(window_, kLargestWindow, kLargestWindow);
  presenter_ = ChoosePresenter(window_, {options_.keepAspect, options_.scaler});
  EndOnDisplayFaults(window_);
  SetWindowIcon(window_);
  SDL_SetWindowTitle(window_, kTitle);
  SDL_ShowWindow(window_);
  SDL_StartTextInput();
  if (options_.fullscreen) {
    ShowPointer(false);
  } else {
    hidePointerAt_ = Now() + kPointerRestMs;
  }
}

bool Session::Fullscreen() const { return SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP; }

void Session::NoteWindowSize(int width, int height) {
  if (Fullscreen()) return;  // the desktop's size, not the window's
  const double across = width / static_cast<double>(kVgaWidth);
  const double down = height / static_cast<double>(options_.keepAspect ? kFourByThreeHeight : kVgaHeight);
  windowedScale_ = std::clamp(static_cast<int>(std::lround(std::min(across, down))), 1, kLargestWindowScale);
}

void Session::KeepSettings() {
  if (settingsFile_.empty()) return;
  const WindowSettings used{windowedScale_, options_.keepAspect, window_ && Fullscreen(), options_.scaler};
  if (const std::string problem = WriteSettings(settingsFile_, used); !problem.empty()) Warn(problem);
}

// The pointer is no part of the picture: hidden in full screen at once, in a window once it has
// rested a while, and back as soon as the mouse moves.
void Session::ShowPointer(bool shown) {
  if (shown == pointerShown_) return;
  pointerShown_ = shown;
  SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

void Session::PointerMoved(std::uint64_t now) {
  ShowPointer(true);
  hidePointerAt_ = now + kPointerRestMs;
}

int Session::FramePeriodMs() const {
  SDL_DisplayMode mode{};
  int rate = 60;
  if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate >= 30) rate = mode.refresh_rate;
  return std::max(1, 1000 / rate);
}

bool Session::Visible() const { return !(SDL_GetWindowFlags(window_) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)); }

void Session::SetTitle(const std::string& title) {
  if (title == title_) return;
  title_ = title;
  SDL_SetWindowTitle(window_, title.c_str());
}

void Session::UpdateTitle(std::uint64_t now) {
  std::string title = kTitle;
  if (backend_.ShowingEnd()) title += ": press a key to close";
  const bool message = now < messageUntil_;
  if (message) title += ": " + message_;
  // While it lasts, after its notice has gone.
  if (!message && backend_.Recording()) title += ": recording the palette";
  SetTitle(title);
  if (message != noticeShown_) {
    // Over the picture too, where a full screen hides the title.
    noticeShown_ = message;
    presenter_->SetNotice(message ? message_ : "");
    needPresent_ = true;
  }
}

void Session::LogFirstFrame() {
  // For measurements: when the first frame was shown, on the clock a script can read too.
  if (!std::getenv("MORVETH_FRAME_LOG")) return;
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  std::fprintf(stderr, "morveth: first frame shown at monotonic %lld.%06ld (%s)\n", static_cast<long long>(t.tv_sec),
               t.tv_nsec / 1000, presenter_->Name());
}

void Session::Present(bool force) {
  Rect dirty;
  if (!picture_.Update(BlinkAt(Now()), dirty)) dirty = {};
  if (dirty.Empty() && !force) return;
  presenter_->Show(picture_, dirty, force);
  needPresent_ = false;
  if (!presentedOnce_) {
    presentedOnce_ = true;
    LogFirstFrame();
  }
}

void Session::ToggleFullscreen() {
  const bool full = Fullscreen();
  if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
    Warn(std::string("cannot change to or from full screen: ") + SDL_GetError());
  } else if (full) {
    PointerMoved(Now());
  } else {
    ShowPointer(false);
    hidePointerAt_ = kNever;
  }
  needPresent_ = true;
}

void Session::TakeScreenshot() {
  try {
    const std::filesystem::path path =
        SaveScreenshot({options_.rawScreenshots, options_.keepAspect, options_.startFolder});
    const std::string shown = ShowControlCharacters(path.string());  // one line, whatever the folder is called
    message_ = "saved " + shown;
    Warn("saved the screen as " + shown);
  } catch (const std::exception& e) {
    message_ = std::string("screenshot failed: ") + e.what();
    Warn(message_);
  }
  messageUntil_ = Now() + kMessageMs;
  noticeShown_ = false;  // a new message replaces one still shown
}

void Session::Announce(const std::string& message) {
  message_ = message;
  messageUntil_ = Now() + kMessageMs;
  noticeShown_ = false;  // a new message replaces one still shown
}

void Session::ToggleRecording() {
  if (backend_.Recording()) {
    backend_.StopRecording();  // saved when the loop takes it
    return;
  }
  Announce(backend_.StartRecording() ? "recording the palette: Scroll Lock or Ctrl+Alt+G stops it"
                                     : "a GIF needs a picture on the screen");
}

// As a screenshot is saved: where screenshots go, named the same way, said the same way.
void Session::SaveRecordings() {
  for (const PaletteRecording& recording : backend_.TakeFinishedRecordings()) {
    if (recording.Frames().empty()) {
      Announce("nothing recorded: the picture was being left");
      continue;
    }
    try {
      const std::string gif =
          EncodeGif(recording.Frames(), options_.enlargedGifs ? GifSize::Enlarged : GifSize::Screen);
      const std::string path = ShowControlCharacters(
          SaveUnderTimeStampedName(ScreenshotFolder(options_.startFolder), std::time(nullptr), ".gif", gif).string());
      Announce("saved " + path);
      Warn("saved " + std::to_string(recording.Frames().size()) + " steps of the palette as " + path);
    } catch (const std::exception& e) {
      Announce(std::string("GIF failed: ") + e.what());
      Warn(message_);
    }
  }
}

void Session::Dispatch(const std::vector<KeyboardTranslator::Output>& outputs) {
  for (const auto& out : outputs) {
    switch (out.action) {
      case KeyPress::Action::Codes:
        if (out.repeat) break;  // the desktop's repeat: the held key repeats at the PC's rate instead
        backend_.PushKeyCodes(out.codes, false);
        repeat_.AddCodes(out.codes);
        break;
      case KeyPress::Action::Break:
        // A second Ctrl+Pause while the first waits for the program: the way out of a drawing
        // or a file that never ends.
        if (backend_.PushBreak()) EndAfterClose();
        break;
      case KeyPress::Action::ToggleFullscreen: ToggleFullscreen(); break;
      case KeyPress::Action::Screenshot: TakeScreenshot(); break;
      case KeyPress::Action::RecordGif: ToggleRecording(); break;
      default: break;
    }
  }
}

void Session::HandleKey(const SDL_KeyboardEvent& key) {
  const SDL_Keysym& k = key.keysym;
  if (key.type == SDL_KEYUP) {
    repeat_.Release(k.scancode);
    Dispatch(keyboard_.KeyUp(k.sym));
    return;
  }
  const std::uint16_t modifiers = altGr_.Modifiers(k.mod);
  const KeyPress::Action action = TranslateKey(k.sym, k.scancode, modifiers).action;
  const bool modifier = IsModifierKey(k.scancode);
  const std::uint64_t now = Now();
  // Every real press counts, marked by SDL as a repeat or not; only the desktop's own repeat
  // of the held key is left to the PC's typematic repeat.
  const bool desktopRepeat = key.repeat && repeat_.IsDesktopRepeat(k.scancode, now);
  // Any real key press ends the last look after a run-time error; PrintScreen and Alt+Enter
  // do not, so the message can be saved or seen in full screen.
  if (!desktopRepeat && !modifier && action != KeyPress::Action::Screenshot &&
      action != KeyPress::Action::ToggleFullscreen && action != KeyPress::Action::RecordGif) {
    backend_.NoteKeyPress();
  }
  if (!desktopRepeat && !modifier) {
    Dispatch(keyboard_.EndOfEvents());  // what the key before gave is not this key's
    repeat_.Press(k.scancode, now, key.repeat != 0);
  }
  Dispatch(keyboard_.KeyDown(k.sym, k.scancode, modifiers, desktopRepeat));
}

void Session::HandleEvent(const SDL_Event& event) {
  if (event.type == wakeEvent_) {
    wakeQueued_.store(false);
    return;
  }
  switch (event.type) {
    case SDL_QUIT: closing_ = true; break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: closing_ = true; break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          repeat_.Forget();  // the key's release will not be seen
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          if (event.window.data1 > kLargestWindow || event.window.data2 > kLargestWindow) {
            SDL_SetWindowSize(window_, std::min(event.window.data1, kLargestWindow),
                              std::min(event.window.data2, kLargestWindow));
          }
          NoteWindowSize(event.window.data1, event.window.data2);
          needPresent_ = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: needPresent_ = true; break;
        default: break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      picture_ = ScreenPicture();  // the textures lost their pixels: make all of them again
      needPresent_ = true;
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: HandleKey(event.key); break;
    case SDL_MOUSEMOTION: PointerMoved(Now()); break;
    case SDL_SYSWMEVENT: altGr_.Note(*event.syswm.msg); break;
    case SDL_DROPFILE:
      if (event.drop.file && options_.fileDropped) options_.fileDropped(event.drop.file);
      SDL_free(event.drop.file);
      break;
    case SDL_TEXTINPUT: Dispatch(keyboard_.TextInput(event.text.text)); break;
    default: break;
  }
}

void Session::EndAfterClose() {
  // The program's thread cannot be stopped in the middle of a drawing: end the process.
  KeepSettings();
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(kExitBreak);
}

// The three threads and who wakes whom:
//   window thread (this one): sleeps in SDL's event wait; wakes for an event, a deadline (blink,
//     key repeat, bell, title) or, while the program works, the next frame; feeds keys to the
//     backend, which wakes a waiting key read; shows video memory when it changed.
//   program thread: runs `body`. Each wait (key read, pause, the last look after a run-time
//     error) marks the program waiting and wakes the window thread with an SDL event (at most one
//     queued), and again when the wait ends; a mode set, a DAC load and the bell wake it too.
//     At the end RunProgram returns, Finish records the exit code and wakes the window thread,
//     which joins the program thread and returns the code.
//   signal thread (SignalWatch): SIGINT is Ctrl-Break, pushed like the key (a second one while
//     the first is pending ends the process with 255); a terminating signal ends the process by
//     that signal, from that thread, once no file is half written.
// The close button: RequestClose ends the program's current or next wait with kExitBreak. A
// drawing has no wait and cannot be interrupted, so when the program has not finished within
// kCloseGrace the window thread ends the process itself (EndAfterClose).
int Session::Run(const std::function<void()>& body) {
  const BackendInstalled installed(&backend_);
  program_ = std::thread([this, body] { backend_.Finish(RunProgram(body)); });
  const int framePeriod = FramePeriodMs();
  std::uint64_t nextLook = 0;  // while the program works: when to look at video memory again
  int exitCode = 0;
  for (;;) {
    // How long nothing needs doing.
    const std::uint64_t now = Now();
    const bool visible = Visible();
    std::uint64_t until = kNever;
    if (needPresent_) until = now;
    if (visible && !backend_.ProgramWaiting()) until = std::min(until, nextLook);
    if (visible && picture_.Blinks()) until = std::min(until, NextBlinkChange(now));
    if (messageUntil_ > now) until = std::min(until, messageUntil_);
    until = std::min(until, speaker_.NextWork());
    until = std::min(until, repeat_.NextRepeat());
    if (pointerShown_) until = std::min(until, hidePointerAt_);
    const int timeout = until <= now ? 0 : static_cast<int>(std::min<std::uint64_t>(until - now, kLongestWaitMs));

    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, timeout)) {
      HandleEvent(event);
      while (SDL_PollEvent(&event)) HandleEvent(event);
    }
    Dispatch(keyboard_.EndOfEvents());

    SaveRecordings();

    if (closing_) {
      backend_.RequestClose();
      if (!backend_.WaitUntilFinished(kCloseGrace, exitCode)) EndAfterClose();
      break;
    }
    if (backend_.Finished(exitCode)) break;

    const std::uint64_t later = Now();
    if (const std::uint32_t bells = backend_.BellRequests(); bells != bellsSeen_) {
      bellsSeen_ = bells;
      speaker_.Beep(later);
    }
    speaker_.Tick(later);
    if (const auto codes = repeat_.Due(later); !codes.empty()) backend_.PushKeyCodes(codes, true);
    if (pointerShown_ && later >= hidePointerAt_) ShowPointer(false);
    UpdateTitle(later);
    // While the program waits its screen is still, so a look costs one comparison; while it
    // works, look at the display's rate.
    const bool working = !backend_.ProgramWaiting();
    if (needPresent_ || (Visible() && (!working || later >= nextLook))) {
      Present(needPresent_);
      if (working) nextLook = later + framePeriod;
    }
  }
  program_.join();
  SaveRecordings();  // one the end of the run stopped
  KeepSettings();
  return exitCode;
}

}  // namespace

}  // namespace window

int RunWindowed(const WindowOptions& given, const std::function<void()>& body) {
  WindowOptions options = given;
  std::filesystem::path settingsFile;
  if (given.useSettings) {
    settingsFile = WindowSettingsFile();
    std::string warning;
    if (const auto kept = window::ReadSettings(settingsFile, warning)) options = window::WithSettings(given, *kept);
    if (!warning.empty()) window::Warn(warning);
  }
  window::Session session(options, settingsFile);
  try {
    session.Open();
  } catch (const window::SdlFailure& failure) {
    std::fprintf(stderr, "morveth: cannot open a window: %s; use --headless\n", failure.what.c_str());
    return kExitNoDisplay;
  }
  try {
    return session.Run(body);
  } catch (const window::SdlFailure& failure) {
    // The window broke down while the program ran; its thread cannot be stopped, so end here.
    std::fprintf(stderr, "morveth: the window failed: %s\n", failure.what.c_str());
    std::fflush(stderr);
    _exit(kExitWindowFailed);
  }
}

}  // namespace platform
