#include "platform/machine/key_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using platform::KeyBuffer;

std::vector<int> Drain(KeyBuffer& keys) {
  std::vector<int> codes;
  while (!keys.Empty()) codes.push_back(keys.Take());
  return codes;
}

TEST(KeyBuffer, KeepsEveryPressInOrderHoweverMany) {
  KeyBuffer keys;
  std::vector<int> typed;
  for (int i = 0; i < 100; ++i) {
    const std::uint8_t code = static_cast<std::uint8_t>('a' + i % 26);
    EXPECT_TRUE(keys.Push({&code, 1}, false));
    typed.push_back(code);
  }
  const std::uint8_t extended[] = {0, 72};  // Up: both bytes, together
  EXPECT_TRUE(keys.Push(extended, false));
  typed.insert(typed.end(), {0, 72});
  EXPECT_EQ(Drain(keys), typed);
}

TEST(KeyBuffer, DropsARepeatOnlyWhileFifteenCodesWait) {
  KeyBuffer keys;
  const std::uint8_t a = 'a';
  for (std::size_t i = 0; i + 1 < KeyBuffer::kRepeatLimit; ++i) EXPECT_TRUE(keys.Push({&a, 1}, true));
  EXPECT_TRUE(keys.Push({&a, 1}, true));   // the fifteenth
  EXPECT_FALSE(keys.Push({&a, 1}, true));  // a held key waits for room
  EXPECT_TRUE(keys.Push({&a, 1}, false));  // a real press never does
  EXPECT_EQ(Drain(keys).size(), KeyBuffer::kRepeatLimit + 1);
  EXPECT_TRUE(keys.Push({&a, 1}, true));
}

TEST(KeyBuffer, ABreakIsRememberedAndLeavesAZeroWaiting) {
  KeyBuffer keys;
  const std::uint8_t x = 'x';
  keys.Push({&x, 1}, false);
  EXPECT_FALSE(keys.BreakPending());
  EXPECT_FALSE(keys.PushBreak());
  EXPECT_TRUE(keys.PushBreak());  // the second one knows of the first
  EXPECT_TRUE(keys.BreakPending());
  EXPECT_EQ(Drain(keys), (std::vector<int>{'x', 0, 0}));
  keys.Clear();
  EXPECT_TRUE(keys.BreakPending());  // emptying the buffer does not take the break back
}

}  // namespace
