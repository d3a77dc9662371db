/*
 * Starts a private X server, runs the program in a window on it and drives it with xdotool, then
 * judges it by screenshots, window pixels, exit code and output. SetUp brings up the server and
 * must succeed before Launch, which starts the child process and finds its window; the key, pixel
 * and close methods depend on that window's id. Expected pictures come from a headless run of the
 * same program, decoded to 24-bit colours so that both sides compare as plain numbers. Waiting is
 * done by polling against deadlines, because the program, the server and the window manager are
 * separate processes. The child and the server are ended by their owners' destructors, also when a
 * test stops early.
 */
#include "window_run.h"

#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "platform/render/scaler.h"
#include "x11_window.h"

namespace test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// `picture` enlarged to `width` x `height` by the program's own sharp scaling.
Image Enlarged(const Image& picture, int width, int height) {
  // The scaler gets opaque pixels, while an Image holds 0xRRGGBB without alpha. The top byte is
  // therefore set before scaling and masked off afterwards, or comparisons with a decoded PNG
  // would fail on alpha alone.
  std::vector<std::uint32_t> argb(picture.pixels.size());
  for (std::size_t i = 0; i < argb.size(); ++i) argb[i] = 0xFF000000u | picture.pixels[i];
  Image out{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
  platform::Scaler scaler;
  scaler.Configure(platform::ScalerKind::Sharp, picture.width, picture.height, {0, 0, width, height});
  scaler.Scale(argb.data(), {0, 0, picture.width, picture.height}, out.pixels.data(), width);
  for (auto& p : out.pixels) p &= 0xFFFFFF;
  return out;
}

}  // namespace

// Splits PATH at its colons and takes the first executable match. A missing colon gives npos,
// which min turns into the string's length, so the last piece is tried too. With "/usr/bin:/bin"
// (13 characters) the pieces are 0 to 8 and 9 to 13, then start becomes 14 and the loop ends. An
// empty piece leaves the bare name, looked up in the current folder.
std::optional<std::string> FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= rest.size();) {
    const std::size_t end = std::min(rest.find(':', start), rest.size());
    const fs::path candidate = fs::path(rest.substr(start, end - start)) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return std::nullopt;
}

// The argument pointers borrow the caller's strings, which is enough because the forked process
// has its own copy of them until execv. The environment is changed after the fork, so the test
// process keeps its own. A failed set-up or execv shows up as exit code 127.
Child::Child(const std::string& binary, const std::vector<std::string>& arguments, const fs::path& directory,
             const std::vector<std::pair<std::string, std::string>>& environment, const fs::path& output) {
  std::vector<char*> argv{const_cast<char*>(binary.c_str())};
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The output file is opened before chdir, so a relative path means the test's folder. Standard
    // output and error share one descriptor's offset, which keeps their lines from overwriting
    // each other.
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0 || chdir(directory.c_str()) != 0) {
      _exit(127);
    }
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
}

// A process already collected by Wait is left alone, since its number may belong to another
// process by then. One still running is killed and collected, so no zombie stays behind.
Child::~Child() {
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

// Polls about once a millisecond, which also bounds how late endSeen_ is. The status is looked at
// before the deadline, so a limit of 0 still makes one check. Gives the exit code, -1 for an end
// by signal (the number is in signal_), or nullopt while it runs. The system hands out the status
// once: after a result, a further call finds no child and gives nullopt when its limit is over.
std::optional<int> Child::Wait(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      endSeen_ = std::chrono::steady_clock::now();
      exited_ = true;
      signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(1ms);
  }
}

// Gives a server ready for clients, or nullptr with the reason in `why`. Once the processes exist,
// a failing return destroys the half-built object, whose destructor stops what was started.
std::unique_ptr<XServer> XServer::Start(std::string& why, const Options& options) {
  const auto xvfb = FindProgram("Xvfb");
  if (!xvfb) {
    why = "Xvfb is not installed (Debian package xvfb)";
    return nullptr;
  }
  // With -displayfd Xvfb picks a free display number itself and writes it to this pipe when it is
  // ready, so servers running side by side do not collide.
  int fds[2];
  if (pipe(fds) != 0) {
    why = "no pipe";
    return nullptr;
  }
  auto server = std::unique_ptr<XServer>(new XServer);
  server->pid_ = fork();
  if (server->pid_ == 0) {
    close(fds[0]);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::to_string(options.width) + "x" + std::to_string(options.height) + "x24";
    execl(xvfb->c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
          "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent must give up its write end: if Xvfb dies, the pipe then reports its end at once
  // instead of leaving poll to run into its 10 seconds. That limit holds for one character, not
  // for the whole number.
  close(fds[1]);
  std::string number;
  pollfd wait{fds[0], POLLIN, 0};
  char c;
  while (poll(&wait, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) {
    why = "Xvfb did not start";
    return nullptr;
  }
  server->display_ = ":" + number;
  if (!options.windowManager) return server;
  const auto openbox = FindProgram("openbox");
  if (!openbox) {
    why = "openbox is not installed (Debian package openbox)";
    return nullptr;
  }
  // Openbox as it comes binds PrintScreen to a screenshot tool of its own, as desktops do;
  // this desktop leaves every key to the program.
  server->configuration_ = std::make_unique<TempDir>();
  // The folder belongs to the server object, so the configuration stays on disk for as long as
  // openbox runs.
  const fs::path rc = *server->configuration_ / "rc.xml";
  WriteFile(rc,
            "<?xml version=\"1.0\"?>\n<openbox_config xmlns=\"http://openbox.org/3.4/rc\">"
            "<keyboard></keyboard><mouse></mouse></openbox_config>\n");
  server->windowManager_ = fork();
  if (server->windowManager_ == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    setenv("DISPLAY", server->display_.c_str(), 1);
    execl(openbox->c_str(), "openbox", "--sm-disable", "--config-file", rc.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // The window manager is there when it owns the screen's WM_S0 selection.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  // Keys and focus requests sent before the window manager has taken over could go astray, hence
  // the wait before the server is handed out.
  while (!WindowManagerRunning(server->display_)) {
    if (std::chrono::steady_clock::now() > deadline) {
      why = "openbox did not start";
      return nullptr;
    }
    std::this_thread::sleep_for(20ms);
  }
  return server;
}

XServer::~XServer() { Stop(); }

// May be called by a test and again by the destructor: pid_ becomes -1, which makes the second
// call do nothing. The window manager goes first, while its display still exists.
void XServer::Stop() {
  if (pid_ <= 0) return;
  if (windowManager_ > 0) {
    kill(windowManager_, SIGTERM);
    waitpid(windowManager_, nullptr, 0);
    windowManager_ = -1;
  }
  // A process halted by Freeze does not act on SIGTERM until it is continued, and waitpid would
  // block for good without this.
  kill(pid_, SIGCONT);
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

// SIGSTOP leaves the clients' connections open but unanswered, unlike Stop, which breaks them.
void XServer::Freeze() {
  if (pid_ > 0) kill(pid_, SIGSTOP);
}

void XServer::Thaw() {
  if (pid_ > 0) kill(pid_, SIGCONT);
}

// Whatever the file's own format, libpng is asked for three bytes a pixel, packed here as
// 0xRRGGBB: the bytes 255, 128, 0 become 0xFF8000. Data that is no readable PNG gives an Image
// without pixels, which callers test for.
Image DecodePng(const std::string& png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  Image decoded{static_cast<int>(image.width), static_cast<int>(image.height), {}};
  decoded.pixels.resize(rgb.size() / 3);
  for (std::size_t i = 0; i < decoded.pixels.size(); ++i) {
    decoded.pixels[i] = (std::uint32_t{rgb[3 * i]} << 16) | (std::uint32_t{rgb[3 * i + 1]} << 8) | rgb[3 * i + 2];
  }
  return decoded;
}

namespace {

// Tries the full width first and falls back to the full height if that is too tall, then centres
// the result. For 1000 x 600 at 4:3 the height would be 750, so it becomes 800 x 600 at x 100, y
// 0. The min keeps rounding from exceeding the window.
Place Largest(int width, int height, double shape) {
  int w = width, h = static_cast<int>(std::lround(width / shape));
  if (h > height) {
    h = height;
    w = std::min(width, static_cast<int>(std::lround(height * shape)));
  }
  return {(width - w) / 2, (height - h) / 2, w, h};
}

}  // namespace

Place Expected43(int width, int height) { return Largest(width, height, 4.0 / 3.0); }
Place Expected1610(int width, int height) { return Largest(width, height, 16.0 / 10.0); }

// A skip here also keeps the test's body from running, so the bodies can use server_ and xdotool_
// unchecked. Server() supplies the options, such as a window manager.
void WindowRun::SetUp() {
  std::string why;
  const auto xdotool = FindProgram("xdotool");
  if (!xdotool) GTEST_SKIP() << "xdotool is not installed (Debian package xdotool): no real-window test";
  xdotool_ = *xdotool;
  server_ = XServer::Start(why, Server());
  if (!server_) GTEST_SKIP() << "no X server for the real-window test: " << why;
}

void WindowRun::Launch(const fs::path& directory, const std::string& present) {
  LaunchOptions options;
  options.directory = directory;
  options.present = present;
  Launch(options);
}

// The search for the window runs only while window_ is empty, so a test that launches a second
// time must clear it first, or it would go on using the old window's id.
void WindowRun::Launch(const LaunchOptions& options) {
  // A home of its own, so no user-dirs.dirs of the machine's sends screenshots elsewhere.
  std::vector<std::pair<std::string, std::string>> environment{{"DISPLAY", server_->display()},
                                                               {"HOME", home_.path().string()},
                                                               {"XDG_CONFIG_HOME", (home_ / ".config").string()}};
  if (options.picturesFolder) environment.emplace_back("XDG_PICTURES_DIR", pictures_.path().string());
  if (!options.present.empty()) environment.emplace_back("MORVETH_PRESENT", options.present);
  if (options.logKeys) environment.emplace_back("MORVETH_KEY_LOG", "1");
  // Remembered for WindowShows, whose colour tolerance depends on how the window is drawn.
  present_ = options.present;
  std::vector<std::string> arguments{"--dir", options.directory.string()};
  arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
  const fs::path start = options.startFolder.empty() ? options.directory : options.startFolder;
  morveth_ = std::make_unique<Child>(MORVETH_BINARY, arguments, start, environment, output_ / "morveth.out");
  // The window appears when SDL has opened it.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (window_.empty() && std::chrono::steady_clock::now() < deadline) {
    const auto found = XDoTool({"search", "--onlyvisible", "--name", "^MORVETH"});
    // xdotool prints one id per line; the first is kept as text and turned into a number where the
    // X calls need one.
    if (found.exitCode == 0 && !found.out.empty()) window_ = found.out.substr(0, found.out.find('\n'));
    if (window_.empty()) std::this_thread::sleep_for(50ms);
  }
  ASSERT_FALSE(window_.empty()) << "no window appeared: " << Output();
  // Keys are typed without naming a window and go to the one with the focus; --sync waits until
  // the focus has really moved.
  XDoTool({"windowfocus", "--sync", window_});
}

ProcessResult WindowRun::XDoTool(const std::vector<std::string>& arguments) {
  // Set again for each call because xdotool inherits the test process's environment, and another
  // test's server may have had another number.
  setenv("DISPLAY", server_->display().c_str(), 1);
  return RunProcess(xdotool_, arguments, output_.path(), 30);
}

// The 60 ms between keys keep them apart as separate presses. A failing assertion leaves this
// method but not the test that called it.
void WindowRun::Keys(const std::vector<std::string>& keys) {
  std::vector<std::string> arguments{"key", "--delay", "60"};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  ASSERT_EQ(XDoTool(arguments).exitCode, 0);
}

// Replays the key script without a window and returns the bytes of exit.png. The exit code is not
// checked here; a run that leaves no usable picture is noticed when the PNG is decoded.
std::string WindowRun::HeadlessPicture(const std::string& script, const fs::path& directory) {
  TempDir snapshots;
  RunMorveth({"--headless", "--dir", directory.string(), "--keys", script, "--snapshots", snapshots.path().string()},
             directory);
  return ReadFile(snapshots / "exit.png");
}

// Takes screenshots until one equals the expected picture, so a test can call it straight after
// typing, while the program is still drawing. Files are deleted once decoded, so an old picture is
// not compared again in the next round.
bool WindowRun::ScreenshotBecomes(const std::string& expectedPng) {
  const Image expected = DecodePng(expectedPng);
  if (expected.pixels.empty()) {
    ADD_FAILURE() << "the expected picture is no PNG file";
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < deadline) {
    const int before = CountScreenshots();
    Keys({"Print"});
    lastScreenshot_ = std::chrono::steady_clock::now();
    const auto saved = std::chrono::steady_clock::now() + 5s;
    while (CountScreenshots() == before && std::chrono::steady_clock::now() < saved) std::this_thread::sleep_for(20ms);
    for (const auto& entry : fs::directory_iterator(pictures_.path())) {
      if (entry.path().extension() != ".png") continue;
      // Its line too, so that what the program writes next is all a test reads after.
      EXPECT_NE(OutputFind("morveth: saved the screen as " + entry.path().string() + "\n"), std::string::npos)
          << Output();
      const Image shot = DecodePng(ReadFile(entry.path()));
      fs::remove(entry.path());
      if (shot == expected) return true;
      // The screen as the window shows it: 4:3, or 16:10 with --no-aspect.
      const bool enlarged = shot.width == 1600 && (shot.height == 1200 || shot.height == 1000);
      if (enlarged && shot == Enlarged(expected, shot.width, shot.height)) return true;
    }
    std::this_thread::sleep_for(200ms);
  }
  return false;
}

// Counted from the last Print key, not from this call, so it returns at once if enough time has
// already passed.
void WindowRun::WaitForTheNoticeToGo() {
  // Two seconds, and a frame or two for the window to be drawn again.
  std::this_thread::sleep_until(lastScreenshot_ + 2200ms);
}

int WindowRun::CountScreenshots() {
  int n = 0;
  for (const auto& entry : fs::directory_iterator(pictures_.path())) n += entry.path().extension() == ".png";
  return n;
}

// Compares the window itself, bars included, for up to 10 seconds. An undecodable picture or an
// unreadable window gives false without a recorded failure; running out of time records one with
// the count of wrong pixels.
bool WindowRun::WindowShows(const std::string& png, const std::string& scaler, bool squarePixels) {
  const Image picture = DecodePng(png);
  if (picture.pixels.empty()) return false;
  const int w = picture.width, h = picture.height;
  // A renderer may differ from the program's own sharp scaling by a level or two per channel.
  const int tolerance = present_ == "texture" ? 4 : 0;
  // Compares channel by channel: 0x848080 and 0x808080 differ by 4 in red, which passes with the
  // texture tolerance of 4 and fails with 0.
  auto near = [&](std::uint32_t a, std::uint32_t b) {
    for (int shift : {0, 8, 16}) {
      if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance) {
        return false;
      }
    }
    return true;
  };
  // The snapshot leaves the text cursor out, the window blinks it: the pixels under one cell's
  // underline may be either. A fixed sampling period can meet the same phase every time.
  const bool text = w == 720 && h == 400;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  long wrong = 0;
  do {
    // Where the wrong pixels inside the screen's rectangle are, in screen pixels.
    int minX = w, maxX = -1, minY = h, maxY = -1;
    // Maps a window pixel back to the picture and widens the box around the errors. In a rectangle
    // 960 wide showing 720 columns, px 480 counts as column 360.
    auto mark = [&](int px, int py, const Place& place) {
      ++wrong;
      const int sx = px * w / place.w, sy = py * h / place.h;
      minX = std::min(minX, sx), maxX = std::max(maxX, sx);
      minY = std::min(minY, sy), maxY = std::max(maxY, sy);
    };
    long wrongOutside = 0;
    int width = 0, height = 0;
    const std::vector<std::uint32_t> shown = WindowPixels(width, height);
    if (shown.empty()) return false;
    // Worked out anew in each round, because the window's size may have changed since the last
    // one.
    const Place place = squarePixels ? Expected1610(width, height) : Expected43(width, height);
    const Image sharp = scaler == "sharp" ? Enlarged(picture, place.w, place.h) : Image{};
    wrong = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const std::uint32_t pixel = shown[static_cast<std::size_t>(y) * width + x];
        const int px = x - place.x, py = y - place.y;
        // Outside the picture's rectangle the window must be black.
        if (px < 0 || py < 0 || px >= place.w || py >= place.h) {
          wrongOutside += pixel != 0;
          continue;
        }
        if (scaler == "sharp") {
          if (!near(pixel, sharp.pixels[static_cast<std::size_t>(py) * place.w + px])) mark(px, py, place);
          continue;
        }
        // A renderer may sample a pixel's centre rather than its corner, so the picture pixel
        // of either counts.
        const int xs[2] = {px * w / place.w, (2 * px + 1) * w / (2 * place.w)};
        const int ys[2] = {py * h / place.h, (2 * py + 1) * h / (2 * place.h)};
        bool right = false;
        for (int a : xs) {
          for (int b : ys) right = right || picture.pixels[static_cast<std::size_t>(b) * w + a] == pixel;
        }
        if (!right) mark(px, py, place);
      }
    }
    if (wrong + wrongOutside == 0) return true;
    // Scaling blends a screen pixel into its neighbours, so the cursor's lines 13 and 14 may
    // reach one line and one column further.
    const bool onlyTheCursor =
        text && wrongOutside == 0 && maxX - minX <= 10 && minY / 16 == maxY / 16 && minY % 16 >= 12 && maxY % 16 <= 15;
    if (onlyTheCursor) return true;
    wrong += wrongOutside;
    std::this_thread::sleep_for(100ms);
  } while (std::chrono::steady_clock::now() < deadline);
  ADD_FAILURE() << wrong << " window pixels are not the picture's";
  return false;
}

// An empty result means that the window could not be read; width and height are then not to be
// relied on.
std::vector<std::uint32_t> WindowRun::WindowPixels(int& width, int& height) {
  std::vector<std::uint32_t> pixels;
  if (!ReadWindowPixels(server_->display(), std::stoul(window_), width, height, pixels)) pixels.clear();
  return pixels;
}

std::vector<std::uint32_t> WindowRun::WindowArea(int x, int y, int width, int height) {
  std::vector<std::uint32_t> pixels;
  if (!ReadWindowArea(server_->display(), std::stoul(window_), x, y, width, height, pixels)) pixels.clear();
  return pixels;
}

void WindowRun::CloseWindow() { ASSERT_TRUE(SendCloseRequest(server_->display(), std::stoul(window_))); }

// Gives -2 if the program is still running after a minute, distinct from the -1 of an end by
// signal.
int WindowRun::ExitCode() {
  const auto code = morveth_->Wait(60s);
  EXPECT_TRUE(code.has_value()) << "the program did not end";
  return code.value_or(-2);
}

std::string WindowRun::Output() { return ReadFile(output_ / "morveth.out"); }

// Waits up to 10 seconds for the text, since the program may write its line a little after the
// effect a test has already seen. Searching starts at `from`, and npos means it never came.
std::size_t WindowRun::OutputFind(const std::string& text, std::size_t from) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  for (;;) {
    const std::size_t at = Output().find(text, from);
    if (at != std::string::npos || std::chrono::steady_clock::now() >= deadline) return at;
    std::this_thread::sleep_for(20ms);
  }
}

// Drops the lines about saved files and key codes, which tests cause themselves; an empty result
// means the program wrote nothing else.
std::string WindowRun::Complaints() {
  std::string rest;
  std::istringstream lines(Output());
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("morveth: saved ", 0) == 0 || line.rfind("morveth: key code ", 0) == 0) continue;
    rest += line + "\n";
  }
  return rest;
}

// Reads the whole output afresh, so the codes are those since the launch, in the order written. A
// test that wants the newest must skip the ones it has already counted.
std::vector<int> WindowRun::KeyCodesTaken() {
  std::vector<int> codes;
  std::istringstream lines(Output());
  const std::string prefix = "morveth: key code ";
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(prefix, 0) == 0) codes.push_back(std::stoi(line.substr(prefix.size())));
  }
  return codes;
}

}  // namespace test
