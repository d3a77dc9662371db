// What our programs (morveth, qortool) make of CLI11's verdict on their command line. Only for
// targets that link CLI11.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdio>
#include <sstream>
#include <string>

#include "platform/host/file_output.h"
#include "platform/host/one_line.h"
#include "platform/machine/exit_codes.h"

namespace platform {

// --help and --version: printed, exit code 0, or `cannotWrite` after one line on stderr when
// standard output does not take the text. A mistake: one line on stderr,
// "PROGRAM: what is wrong (HINT)", and kExitUsage.
inline int CommandLineExit(const CLI::App& app, const CLI::ParseError& error, const char* program, const char* hint,
                           int cannotWrite) {
  if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
    std::ostringstream text;
    const int code = app.exit(error, text);
    try {
      WriteToStandardOutput(text.str());
    } catch (const FileOutputError& failure) {
      std::fprintf(stderr, "%s: %s\n", program, failure.what());
      return cannotWrite;
    }
    return code;
  }
  std::fprintf(stderr, "%s: %s (%s)\n", program, ShowControlCharacters(error.what()).c_str(), hint);
  return kExitUsage;
}

}  // namespace platform
