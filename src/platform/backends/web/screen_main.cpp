// The page's own part of morveth (web/page.js calls it): it shows the screen the program hands
// over, keeps the text screen blinking, and turns keyboard events into PC key codes.
#include <emscripten.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "platform/backends/web/page_keys.h"
#include "platform/backends/web/page_picture.h"
#include "platform/backends/web/screen_offer.h"
#include "platform/backends/web/screen_state.h"
#include "platform/machine/bell_tone.h"
#include "platform/render/screen_picture.h"
#include "platform/render/screenshot_image.h"

namespace {

platform::web::PagePicture picture;
int frame[7];
int layout[4];
platform::web::PageKeyboard keyboard;
std::vector<std::uint8_t> keyCodes;
std::string text;  // the last text handed to the page
std::vector<std::uint8_t> screenshot;
int screenshotSize[2];

}  // namespace

extern "C" {

// Takes the screen's state from the program. Returns 0 when it is not one.
EMSCRIPTEN_KEEPALIVE int morveth_show_state(const std::uint8_t* bytes, int length) {
  return platform::web::RestoreScreenState({bytes, static_cast<std::size_t>(length)}) ? 1 : 0;
}

// The canvas's size in device pixels, which the screen is enlarged to.
EMSCRIPTEN_KEEPALIVE void morveth_set_output(int width, int height) { picture.SetOutputSize(width, height); }

// Brings the picture up to date for the time `milliseconds`, or with the blink at rest (the
// cursor and blinking characters shown); returns the address of seven numbers: the output's
// width and height, its changed part (x, y, w, h; w = 0 when nothing changed) and 1 when the
// screen blinks.
EMSCRIPTEN_KEEPALIVE const int* morveth_frame(double milliseconds, int blinkAtRest) {
  const platform::BlinkPhase rest{true, true};
  const bool changed = picture.Update(blinkAtRest ? rest : platform::BlinkAt(static_cast<std::uint64_t>(milliseconds)));
  const auto& d = picture.Dirty();
  frame[0] = picture.OutputWidth();
  frame[1] = picture.OutputHeight();
  frame[2] = d.x;
  frame[3] = d.y;
  frame[4] = changed ? d.w : 0;
  frame[5] = d.h;
  frame[6] = picture.Blinks() ? 1 : 0;
  return frame;
}

// The output's pixels: OutputWidth * OutputHeight * 4 bytes, red, green, blue, alpha.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* morveth_frame_pixels() { return picture.Rgba(); }

// Milliseconds from `milliseconds` to the next change of the blink.
EMSCRIPTEN_KEEPALIVE int morveth_next_blink(double milliseconds) {
  const auto now = static_cast<std::uint64_t>(milliseconds);
  return static_cast<int>(platform::NextBlinkChange(now) - now);
}

// Where the screen goes in `width` x `height` device pixels, as in the window (4:3, text and
// pictures alike): the address of x, y, w, h.
EMSCRIPTEN_KEEPALIVE const int* morveth_layout(int width, int height) {
  const auto r = platform::ScreenRect(width, height, true);
  layout[0] = r.x;
  layout[1] = r.y;
  layout[2] = r.w;
  layout[3] = r.h;
  return layout;
}

// A key going down: how many key codes it gives (at morveth_key_codes()), -1 for Ctrl-Break,
// -2 when it is the program's but gives its code later, 0 when it is not the program's (the
// browser keeps it). `repeat`: the browser's own repeat.
EMSCRIPTEN_KEEPALIVE int morveth_key_down(const char* key, const char* code, int modifiers, int repeat, double now) {
  const auto press = keyboard.KeyDown(key, code, modifiers, repeat != 0, static_cast<std::uint64_t>(now));
  keyCodes = press.codes;
  if (press.isBreak) return -1;
  if (!keyCodes.empty()) return static_cast<int>(keyCodes.size());
  return press.pending ? -2 : 0;
}

// A key going up: how many key codes it gives (at morveth_key_codes()).
EMSCRIPTEN_KEEPALIVE int morveth_key_up(const char* key, const char* code) {
  keyCodes = keyboard.KeyUp(key, code);
  return static_cast<int>(keyCodes.size());
}

// The page lost the keyboard.
EMSCRIPTEN_KEEPALIVE void morveth_key_blur() { keyboard.Blur(); }

// The held key's codes to type again at `now`: how many (at morveth_key_codes()).
EMSCRIPTEN_KEEPALIVE int morveth_key_repeat(double now) {
  keyCodes = keyboard.DueRepeat(static_cast<std::uint64_t>(now));
  return static_cast<int>(keyCodes.size());
}

// Milliseconds from `now` until the held key repeats, or -1.
EMSCRIPTEN_KEEPALIVE double morveth_key_next_repeat(double now) {
  const std::uint64_t next = keyboard.NextRepeat();
  if (next == UINT64_MAX) return -1;
  return next > now ? static_cast<double>(next) - now : 0;
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* morveth_key_codes() { return keyCodes.data(); }

EMSCRIPTEN_KEEPALIVE double morveth_bell_hertz() { return platform::kBellFrequency; }
EMSCRIPTEN_KEEPALIVE int morveth_bell_milliseconds() { return platform::kBellDurationMs; }

// The text screen's 25 rows as UTF-8, one a line; empty on the graphics screen.
EMSCRIPTEN_KEEPALIVE const char* morveth_screen_rows() {
  text.clear();
  for (const std::string& row : platform::web::TextRows()) text += row + '\n';
  return text.c_str();
}

// What the screen offers the key strip and a tap (platform::web::OfferText).
EMSCRIPTEN_KEEPALIVE const char* morveth_screen_offer() {
  text = platform::web::OfferText(platform::web::OfferOfScreen());
  return text.c_str();
}

// The screen as the window's screenshots have it (blinking characters shown, no cursor), as RGBA
// bytes at morveth_screenshot_pixels(); returns the address of its width and height.
EMSCRIPTEN_KEEPALIVE const int* morveth_screenshot() {
  const platform::ScreenImage image = platform::EnlargedScreen(platform::RenderScreen(true, false), true);
  screenshot.resize(image.pixels.size() * 4);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const std::uint32_t p = image.pixels[i];
    screenshot[i * 4] = static_cast<std::uint8_t>(p >> 16);
    screenshot[i * 4 + 1] = static_cast<std::uint8_t>(p >> 8);
    screenshot[i * 4 + 2] = static_cast<std::uint8_t>(p);
    screenshot[i * 4 + 3] = 255;
  }
  screenshotSize[0] = image.width;
  screenshotSize[1] = image.height;
  return screenshotSize;
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* morveth_screenshot_pixels() { return screenshot.data(); }

// The file name of a screenshot taken at this local time (month 1-12), as the window names it.
EMSCRIPTEN_KEEPALIVE const char* morveth_screenshot_name(int year, int month, int day, int hour, int minute,
                                                         int second) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  text = platform::ScreenshotName(local, 1);
  return text.c_str();
}

}  // extern "C"
