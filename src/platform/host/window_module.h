// The window in a module of its own: SDL2 and the libraries it brings are loaded only when a
// window is to open, so a headless run or --version starts without them. The module is found
// beside the program in a build tree, or in its installed lib/morveth/modules; it uses the
// program's own platform layer (the program exports its symbols).
#pragma once

#include <filesystem>
#include <functional>

#include "platform/host/window_options.h"

namespace platform {

// The module's file for the program `executable`: beside it when it is there, else in
// `installedRelative` from the program's folder.
std::filesystem::path WindowModulePath(const std::filesystem::path& executable,
                                       const std::filesystem::path& installedRelative);

// RunWindowed, from the module of this program (`argv0` as main has it). When the module
// cannot be loaded: one line on stderr and kExitNoDisplay, as for a display that is not there.
int RunWindowedFromModule(const WindowOptions& options, const std::function<void()>& body, const char* argv0);

}  // namespace platform
