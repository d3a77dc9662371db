// A picture file exported as the program shows it: the program's own loader draws it into
// video memory, the palette code loads the preset, and the screen is rendered as a snapshot is.
#pragma once

#include <filesystem>
#include <string>

namespace qortool {

enum class PictureOrder { FullFrame, Mirrored };

struct ExportResult {
  int runTimeError = 0;  // the program's run-time error number when the file could not be shown
  std::string message;   // what went wrong, one line, or empty
};

ExportResult ExportPng(const std::filesystem::path& picture, PictureOrder order, int preset,
                       const std::filesystem::path& png);

}  // namespace qortool
