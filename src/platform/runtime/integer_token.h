// Integer tokens, as read from text files and typed lines: an optional sign, then decimal
// digits or "$" and hexadecimal digits. Only the first 32 characters of a token count.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

constexpr int kStoredTokenLength = 32;

// Codes 0..32 other than 26 separate tokens; 26 ends the data.
constexpr bool IsTokenSeparator(unsigned char c) { return c <= 32 && c != 26; }

struct IntegerToken {
  std::int32_t value;  // 0 when not valid
  bool valid;
};

// `token` is the stored part of a token (at most 32 characters, none of them a separator).
IntegerToken ConvertIntegerToken(std::string_view token);

}  // namespace platform
