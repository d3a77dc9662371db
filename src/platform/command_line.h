// What our programs (morveth, qortool) make of CLI11's verdict on their command line. Only for
// targets that link CLI11.
#pragma once

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/exit_codes.h"

namespace platform {

// --help and --version: printed, exit code 0. A mistake: one line on stderr,
// "PROGRAM: what is wrong (HINT)", and kExitUsage.
inline int CommandLineExit(const CLI::App& app, const CLI::ParseError& error, const char* program, const char* hint) {
  if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(error);
  std::string what = error.what();
  std::replace(what.begin(), what.end(), '\n', ' ');
  std::fprintf(stderr, "%s: %s (%s)\n", program, what.c_str(), hint);
  return kExitUsage;
}

}  // namespace platform
