// The files of a snapshot of the screen as it is now, but the picture (NAME.png, which needs
// libpng: snapshot.h), as bytes:
//   .state  "mode=text" or "mode=graphics", then "cursor=COL,ROW" (1-based)
//   text mode:     .txt  (25 lines of 80 characters, CP437 as UTF-8) and .attr (2000 bytes)
//   graphics mode: .vga  (64,000 palette indices) and .dac (768 levels 0..63)
#pragma once

#include <string>
#include <vector>

namespace platform::headless {

struct SnapshotFile {
  const char* extension;  // ".state", ".txt", …
  std::string bytes;
};

// In the order they are written: .state, then .txt and .attr or .vga and .dac.
std::vector<SnapshotFile> SnapshotFiles();

// Every extension SnapshotFiles gives, in either mode.
inline constexpr const char* kSnapshotFileExtensions[] = {".state", ".txt", ".attr", ".vga", ".dac"};

}  // namespace platform::headless
