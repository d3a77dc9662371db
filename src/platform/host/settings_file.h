// Where the window's settings are kept between runs: $XDG_CONFIG_HOME/morveth/settings, or
// ~/.config/morveth/settings (backends/window/settings.h reads and writes them).
#pragma once

#include <filesystem>

namespace platform {

// Empty when there is no home folder to keep them in.
std::filesystem::path WindowSettingsFile();

}  // namespace platform
