/*
 * Feeds ConvertIntegerToken decimal and $-prefixed hexadecimal tokens with their expected results,
 * then checks IsTokenSeparator for every byte value.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/runtime/integer_token.h"

namespace {

struct TokenCase {
  std::string token;
  bool valid;
  std::int32_t value;  // the 32-bit result
};

// Decimal is limited by magnitude, so -2147483648 is refused although it fits in 32 bits.
// Hexadecimal fills the bit pattern, so $80000000 gives that very value and $FFFFFFFF gives -1.
TEST(IntegerToken, ConvertsAsTheRunTimeDoes) {
  const TokenCase cases[] = {
      {"0", true, 0},
      {"42", true, 42},
      {"+42", true, 42},
      {"-42", true, -42},
      {"$1F", true, 31},
      {"$1f", true, 31},
      {"-$1F", true, -31},
      {"+$10", true, 16},
      {"$FFFFFFFF", true, -1},
      {"$80000000", true, INT32_MIN},
      {"$00000000FF", true, 255},  // leading zeros are not significant bits
      {"$100000000", false, 0},    // 33 significant bits
      {"2147483647", true, 2147483647},
      {"-2147483647", true, -2147483647},
      {"2147483648", false, 0},
      {"-2147483648", false, 0},
      {"99999999999999999999", false, 0},
      {"70000", true, 70000},
      {"12abc", false, 0},
      {"1.5", false, 0},
      {"-", false, 0},
      {"+", false, 0},
      {"$", false, 0},
      {"-$", false, 0},
      {"$G", false, 0},
      {"--1", false, 0},
      {"$-1", false, 0},
      {"abc", false, 0},
  };
  for (const auto& c : cases) {
    const platform::IntegerToken t = platform::ConvertIntegerToken(c.token);
    EXPECT_EQ(t.valid, c.valid) << c.token;
    // The value is compared for refused tokens too: it must be 0, not the part read so far, such
    // as 12 from "12abc".
    EXPECT_EQ(t.value, c.value) << c.token;
  }
}

TEST(IntegerToken, SeparatorsAreControlCodesAndBlankButNotCtrlZ) {
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(platform::IsTokenSeparator(static_cast<unsigned char>(c)), c <= 32 && c != 26) << c;
  }
}

}  // namespace
