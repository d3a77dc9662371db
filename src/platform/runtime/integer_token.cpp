/*
 * Turns one token into a 32-bit signed value or the invalid result. Nothing here stops the run, so
 * what a bad token means is left to the caller.
 */
#include "platform/runtime/integer_token.h"

namespace platform {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

IntegerToken ConvertIntegerToken(std::string_view token) {
  constexpr IntegerToken kInvalid{0, false};
  std::size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  if (i < token.size() && token[i] == '$') {
    ++i;
    if (i == token.size()) return kInvalid;
    std::uint64_t value = 0;
    for (; i < token.size(); ++i) {
      const int d = HexDigit(token[i]);
      if (d < 0) return kInvalid;
      value = value * 16 + static_cast<unsigned>(d);
      // Tested after each digit, so the 64-bit value stays below 2^36 and cannot wrap, however
      // many digits follow.
      if (value > 0xFFFFFFFFu) return kInvalid;
    }
    std::uint32_t pattern = static_cast<std::uint32_t>(value);
    // Negation wraps modulo 2^32: "-$1" becomes FFFFFFFF, which is returned as -1, the same as
    // "$FFFFFFFF".
    if (negative) pattern = 0u - pattern;
    return {static_cast<std::int32_t>(pattern), true};
  }
  if (i == token.size()) return kInvalid;
  std::int64_t magnitude = 0;
  for (; i < token.size(); ++i) {
    if (token[i] < '0' || token[i] > '9') return kInvalid;
    magnitude = magnitude * 10 + (token[i] - '0');
    // The limit applies before the sign, so "-2147483648" is invalid although "$80000000" gives
    // that value.
    if (magnitude > 2147483647) return kInvalid;
  }
  return {static_cast<std::int32_t>(negative ? -magnitude : magnitude), true};
}

}  // namespace platform
