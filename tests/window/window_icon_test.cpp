// The window carries the program's own icon: the desktop reads it from _NET_WM_ICON as width,
// height and ARGB pixels. Skipped where no X server can be started.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backends/window/icon.h"
#include "window_run.h"
#include "x11_icon.h"

namespace {

using test::WindowOnADesktop;
using test::WindowRun;

// The icon as the X server has it: one of 64x64, the program's own pixels.
void ExpectTheProgramsIcon(const std::vector<unsigned long>& icon) {
  constexpr int kSize = platform::window::kIconSize;
  ASSERT_EQ(icon.size(), 2u + kSize * kSize) << "one icon of 64x64";
  EXPECT_EQ(icon[0], static_cast<unsigned long>(kSize));
  EXPECT_EQ(icon[1], static_cast<unsigned long>(kSize));
  int differing = 0, opaque = 0;
  for (int i = 0; i < kSize * kSize; ++i) {
    const unsigned char* p = &platform::window::kIconPixels[i * 4];
    const unsigned long argb = (static_cast<unsigned long>(p[3]) << 24) | (p[0] << 16) | (p[1] << 8) | p[2];
    if ((icon[2 + i] & 0xFFFFFFFFul) != argb) ++differing;
    if (p[3] == 255) ++opaque;
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(opaque, kSize * kSize / 2) << "the icon is a picture, not a blank";
}

TEST_F(WindowRun, TheWindowHasTheProgramsIcon) {
  Launch();
  ExpectTheProgramsIcon(test::ReadNetWmIcon(server_->display(), std::stoul(window_)));
  Keys({"Return", "x"});
  EXPECT_EQ(ExitCode(), 0);
}

// On a desktop too, where the window manager puts it in the title bar and the task list.
TEST_F(WindowOnADesktop, TheWindowHasTheProgramsIcon) {
  Launch();
  ExpectTheProgramsIcon(test::ReadNetWmIcon(server_->display(), std::stoul(window_)));
  Keys({"Return", "x"});
  EXPECT_EQ(ExitCode(), 0);
}

}  // namespace
