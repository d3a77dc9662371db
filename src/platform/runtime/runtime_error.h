// The run-time error stop: "Runtime error NNN at SSSS:OOOO." on the screen at the cursor and
// to the backend (standard error, unless it says otherwise), then the run ends with NNN as its
// exit code.
//
// The location names the failing call: SSSS is the subsystem of the calling source file
// (0001 shell, 0002 graphics, 0003 palette, 0004 pictures, 0005 numeric, 0000 platform and
// tools) and OOOO the line of the call in that file, both in hexadecimal. It is the same from
// run to run of one build.
#pragma once

#include <source_location>
#include <string>
#include <string_view>

#include "platform/machine/exit_codes.h"

namespace platform {

std::string RunTimeErrorMessage(int number, const std::source_location& where);

// The subsystem of a source file: the first folder below `sourceRoot` (the program's src/
// folder, ending in "/", as the compiler names it), 0 for platform/ and for any file outside it.
// Only the part below the root counts, so a checkout may live anywhere.
int SubsystemOf(std::string_view file, std::string_view sourceRoot);

[[noreturn]] void RunTimeError(int number, const std::source_location& where = std::source_location::current());

}  // namespace platform
