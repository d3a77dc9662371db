// Code page 437, the PC's character set, and its Unicode equivalents.
#pragma once

#include <string>

namespace platform {

extern const char32_t kCp437ToUnicode[256];

// The character as UTF-8; code 0 becomes a blank.
std::string Cp437ToUtf8(unsigned char code);

}  // namespace platform
