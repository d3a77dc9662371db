/*
 * Builds the run-time error message from the error number and the caller's source location, then
 * reports it to the backend, shows it at the cursor and ends the run with that number.
 */
#include "platform/runtime_error.h"

#include <cstdio>
#include <string_view>

#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/text_writer.h"

namespace platform {

namespace {

int SubsystemOf(std::string_view file) {
  constexpr std::string_view kFolders[] = {"/shell/", "/graphics/", "/palette/", "/pictures/", "/numeric/"};
  for (int i = 0; i < 5; ++i) {
    // The folder may stand anywhere in the path, and the order of the list decides: a path with
    // both "/numeric/" and "/shell/" gives 1.
    if (file.find(kFolders[i]) != std::string_view::npos) return i + 1;
  }
  return 0;
}

}  // namespace

std::string RunTimeErrorMessage(int number, const std::source_location& where) {
  char text[64];
  std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.", number & 0xFFFF,
                SubsystemOf(where.file_name()), static_cast<unsigned>(where.line()) & 0xFFFF);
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
