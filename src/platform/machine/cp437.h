// Code page 437, the PC's character set, and its Unicode equivalents.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

extern const char32_t kCp437ToUnicode[256];

// The character as UTF-8; code 0 becomes a blank.
std::string Cp437ToUtf8(unsigned char code);

// A typed character as its code page 437 code; 0 when it has none (or is a control).
std::uint8_t TextToCode(char32_t character);

// UTF-8 to code points; a malformed sequence gives U+FFFD.
std::vector<char32_t> DecodeUtf8(std::string_view s);

}  // namespace platform
