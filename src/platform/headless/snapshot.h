// Snapshots of the screen as files, named after a stem in a directory:
//   NAME.png    what a window shows, unscaled (text 720x400 from 9x16 cells, graphics 320x200)
//   NAME.state  "mode=text" or "mode=graphics", then "cursor=COL,ROW" (1-based)
//   text mode:     NAME.txt  (25 lines of 80 characters, CP437 as UTF-8) and NAME.attr (2000 bytes)
//   graphics mode: NAME.vga  (64,000 palette indices) and NAME.dac (768 levels 0..63)
#pragma once

#include <filesystem>
#include <string>

namespace platform::headless {

// Throws std::runtime_error when a file cannot be written.
void WriteSnapshot(const std::filesystem::path& directory, const std::string& name);

}  // namespace platform::headless
