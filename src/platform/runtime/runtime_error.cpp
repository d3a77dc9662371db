/*
 * Formats the run-time error message, hands it to the backend, writes it at the cursor and ends
 * the run with the error number. The backend gets the text without the line break.
 */
#include "platform/runtime/runtime_error.h"

#include <cstdio>
#include <string_view>

#include "platform/machine/backend.h"
#include "platform/machine/platform.h"
#include "platform/runtime/text_writer.h"

namespace platform {

int SubsystemOf(std::string_view file, std::string_view sourceRoot) {
  if (!file.starts_with(sourceRoot)) return 0;
  // What remains starts with the first folder below the root, so "tools/shell/a.cpp" gives 0 and
  // "shell/a.cpp" gives 1.
  file.remove_prefix(sourceRoot.size());
  constexpr std::string_view kFolders[] = {"shell/", "graphics/", "palette/", "pictures/", "numeric/"};
  for (int i = 0; i < 5; ++i) {
    if (file.starts_with(kFolders[i])) return i + 1;
  }
  return 0;
}

std::string RunTimeErrorMessage(int number, const std::source_location& where) {
  // The masks bound every field, so the longest message fits in the 64 bytes.
  char text[64];
  std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.", number & 0xFFFF,
                SubsystemOf(where.file_name(), MORVETH_SOURCE_ROOT), static_cast<unsigned>(where.line()) & 0xFFFF);
  return text;
}

void RunTimeError(int number, const std::source_location& where) {
  const std::string message = RunTimeErrorMessage(number, where);
  InstalledBackend()->ReportRunTimeError(message);
  WriteAtCursor(message);
  WriteAtCursor("\r\n");
  EndProgram(number, EndReason::RunTimeError);
}

}  // namespace platform
