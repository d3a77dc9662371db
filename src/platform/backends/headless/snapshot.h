// Snapshots of the screen as files, named after a stem in a directory:
//   NAME.png    what a window shows, unscaled (text 720x400 from 9x16 cells, graphics 320x200)
//   and the files of snapshot_files.h: NAME.state, then NAME.txt and NAME.attr (text mode) or
//   NAME.vga and NAME.dac (graphics mode)
// A snapshot's files are written as one unit (host/file_output.h): all of them or, when one
// cannot be written, none, and the other mode's files of the same name are removed. A link at
// one of the names is replaced, never written through.
#pragma once

#include <filesystem>
#include <string>

namespace platform::headless {

// Throws std::runtime_error (one line, with the reason) when the files cannot be written.
void WriteSnapshot(const std::filesystem::path& directory, const std::string& name);

}  // namespace platform::headless
