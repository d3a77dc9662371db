/*
 * Keeps a short description of the screen and builds the title text from it on request. One lock
 * guards all the notes, so a reader on another thread gets a consistent set. A new screen or
 * preset clears the count of palette turns.
 */
#include "platform/machine/screen_title.h"

#include <mutex>

namespace platform {

namespace {

constexpr int kPaletteSteps = 256;

struct Title {
  std::mutex lock;
  std::string what = "the start";
  int preset = 0;  // 0: the palette the screen came with
  int stepsDown = 0;
  bool cycled = false;
};

Title& TheTitle() {
  static Title title;
  return title;
}

}  // namespace

void ShowingScreen(std::string_view what) {
  Title& title = TheTitle();
  const std::lock_guard hold(title.lock);
  title.what = what;
  title.preset = title.stepsDown = 0;
  title.cycled = false;
}

void ShowingPreset(int preset) {
  Title& title = TheTitle();
  const std::lock_guard hold(title.lock);
  title.preset = preset;
  title.stepsDown = 0;
  title.cycled = false;
}

void ShowingCycleStep(int stepsDown) {
  Title& title = TheTitle();
  const std::lock_guard hold(title.lock);
  // The added kPaletteSteps and second remainder keep the result in 0..255 for steps up too: from
  // 0, -1 gives (-1 + 256) % 256 = 255, which ScreenTitle reports as one up.
  title.stepsDown = ((title.stepsDown + stepsDown) % kPaletteSteps + kPaletteSteps) % kPaletteSteps;
  title.cycled = true;
}

void ResetScreenTitle() { ShowingScreen("the start"); }

std::string ScreenTitle() {
  Title& title = TheTitle();
  const std::lock_guard hold(title.lock);
  std::string text = title.what;
  if (title.preset > 0) text += ", palette " + std::to_string(title.preset);
  if (title.cycled) {
    const bool down = title.stepsDown <= kPaletteSteps / 2;
    text += ", turned " + std::to_string(down ? title.stepsDown : kPaletteSteps - title.stepsDown) + " steps " +
            (down ? "down" : "up");
  }
  return text;
}

}  // namespace platform
