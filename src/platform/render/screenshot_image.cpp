/*
 * Makes a saved screenshot's picture and name: the sharp scaler enlarges a rendered screen to a
 * fixed width, and the local time gives the file name.
 */
#include "platform/render/screenshot_image.h"

#include "platform/render/scaler.h"

namespace platform {

namespace {

constexpr int kEnlargedWidth = 1600;

}  // namespace

ScreenImage EnlargedScreen(const ScreenImage& screen, bool keepAspect) {
  ScreenImage enlarged;
  enlarged.width = kEnlargedWidth;
  // Multiplying before dividing matters in integers: 1600 * 200 / 320 is 1000, while 200 / 320
  // alone would be 0.
  enlarged.height = keepAspect ? kEnlargedWidth * 3 / 4 : kEnlargedWidth * kVgaHeight / kVgaWidth;
  enlarged.pixelAspect = 1.0;
  enlarged.pixels.assign(static_cast<std::size_t>(enlarged.width) * enlarged.height, 0);
  Scaler scaler;
  scaler.Configure(ScalerKind::Sharp, screen.width, screen.height, {0, 0, enlarged.width, enlarged.height});
  scaler.Scale(screen.pixels.data(), {0, 0, screen.width, screen.height}, enlarged.pixels.data(), enlarged.width);
  return enlarged;
}

std::string ScreenshotName(const std::tm& local, int n, const std::string& extension) {
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string stem = std::string("morveth-") + stamp;
  return n <= 1 ? stem + extension : stem + "-" + std::to_string(n) + extension;
}

}  // namespace platform
