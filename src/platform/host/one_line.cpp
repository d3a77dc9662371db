/*
 * Copies text byte by byte, writing control codes as two hex digits: a newline (10) becomes \x0a.
 */
#include "platform/host/one_line.h"

namespace platform {

std::string ShowControlCharacters(std::string_view text) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  for (const char c : text) {
    // Unsigned, so that UTF-8 bytes from 128 up are not negative and taken for codes below 32.
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code == 127) {
      shown += "\\x";
      shown += kHex[code >> 4];
      shown += kHex[code & 15];
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace platform
