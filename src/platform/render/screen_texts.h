// The text chunks a picture of the screen carries: the program that made it, what it shows, and
// the keys that lead from the start of the program to it.
#pragma once

#include <string_view>

#include "platform/render/png_file.h"

namespace platform {

inline constexpr std::string_view kSoftwareKeyword = "Software";
inline constexpr std::string_view kTitleKeyword = "Title";
inline constexpr std::string_view kKeysKeyword = "morveth:keys";

// "morveth 2.00": the program and its version.
std::string_view ProgramVersion();

// For the screen shown now.
PngTexts ScreenPngTexts();

}  // namespace platform
