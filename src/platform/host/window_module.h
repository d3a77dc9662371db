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

// Whether `candidate` is the program running in this process: the same ELF program headers as
// those loaded, and the same entry point.
bool IsThisProgram(const std::filesystem::path& candidate);

// The running program's own file, never from argv[0]: `procSelfExe` (/proc/self/exe) where it
// can be read, else the name the kernel ran (AT_EXECFN, taken from `startFolder` when relative)
// when it is this program; empty otherwise.
std::filesystem::path ThisProgram(const std::filesystem::path& procSelfExe, const std::filesystem::path& startFolder);

// RunWindowed, from the module of this program (ThisProgram; where it cannot be known, the
// modules folder of the install prefix the program was built for). When the module cannot be
// loaded: one line on stderr and kExitNoDisplay, as for a display that is not there.
int RunWindowedFromModule(const WindowOptions& options, const std::function<void()>& body);

}  // namespace platform
