// The icon a window gives the desktop, read from the X server.
#pragma once

#include <string>
#include <vector>

namespace test {

// The window's _NET_WM_ICON: width, height, then width*height ARGB pixels, and so on for
// every size it gives; empty when there is none.
std::vector<unsigned long> ReadNetWmIcon(const std::string& displayName, unsigned long window);

}  // namespace test
