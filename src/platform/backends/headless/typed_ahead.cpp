/*
 * Stands in for the keyboard while a script lasts, then passes calls to the live backend. Two
 * positions run through the same script: arrived_ is how far it has been typed by the time now_,
 * read_ how far the program has taken it, and read_ never passes arrived_. Calls that depend on
 * typed keys run Arrive first, so that the items match the clock.
 */
#include "platform/backends/headless/typed_ahead.h"

#include <algorithm>

namespace platform::headless {

using Kind = ScriptItem::Kind;

// An empty script hands back at once, here.
TypedAhead::TypedAhead(Backend& live, KeyScript script, ScriptPace pace)
    : live_(live), script_(std::move(script)), pace_(pace) {
  HandBackWhenDone();
}

void TypedAhead::Arrive() {
  KeyScript::Item item;
  std::size_t next = 0;
  while (script_.Read(arrived_, item, next)) {
    // Only waits take time: in "a<wait 500>b" the a arrives at 0 and the b once now_ reaches 500.
    const std::uint64_t at = typedUntil_ + (item.kind == Kind::Wait ? static_cast<std::uint32_t>(item.value) : 0);
    if (at > now_) break;
    if (item.kind == Kind::Wait) typedUntil_ = at;
    if (item.kind == Kind::Break) breakPending_ = true;
    arrived_ = next;
  }
}

bool TypedAhead::CodeWaiting() {
  // The second half of an extended key is still owed, though its item is already behind read_. -1
  // means none.
  if (scanCode_ >= 0) return true;
  KeyScript::Item item;
  std::size_t next = 0;
  while (read_ < arrived_ && script_.Read(read_, item, next)) {
    if (item.kind == Kind::Key || item.kind == Kind::ExtendedKey || item.kind == Kind::Break) return true;
    read_ = next;  // waits, snapshots and whatever else is no key
  }
  return false;
}

std::uint64_t TypedAhead::NextTypingTime() const {
  KeyScript::Item item;
  std::size_t next = 0;
  if (!script_.Read(arrived_, item, next)) return typedUntil_;
  return typedUntil_ + (item.kind == Kind::Wait ? static_cast<std::uint32_t>(item.value) : 0);
}

bool TypedAhead::AllTyped() const {
  KeyScript::Item item;
  std::size_t next = 0;
  return !script_.Read(arrived_, item, next);
}

// Once every item is typed and read the live keyboard takes over, its own keys of meanwhile
// dropped.
void TypedAhead::HandBackWhenDone() {
  if (handedBack_) return;
  Arrive();
  if (!AllTyped() || CodeWaiting()) return;
  handedBack_ = true;
  live_.EmptyKeyBuffer();
  // Lets Milliseconds go on from now_ without a jump: with now_ 5000 and the live clock at 200
  // here, a live 260 later gives 5060.
  liveAtHandBack_ = live_.Milliseconds();
}

void TypedAhead::PassTime(std::uint64_t milliseconds) {
  if (pace_ == ScriptPace::AsTyped) {
    // The live backend's pause: it ends the run when the window is closed meanwhile.
    for (std::uint64_t left = milliseconds; left > 0;) {
      // In parts of a second at most, so that a break is noticed between them: 2500 is slept as
      // 1000, 1000 and 500.
      const auto part = static_cast<unsigned>(std::min<std::uint64_t>(left, 1000));
      live_.Sleep(part);
      left -= part;
      if (live_.BreakPending()) break;
    }
  }
  now_ += milliseconds;
}

bool TypedAhead::BufferHasKeyCode() {
  if (handedBack_) return live_.BufferHasKeyCode();
  Arrive();
  return CodeWaiting() || live_.BreakPending();
}

int TypedAhead::TakeKeyCode() {
  for (;;) {
    if (handedBack_) return live_.TakeKeyCode();
    Arrive();
    // A break goes ahead of keys that are still unread.
    if (breakPending_ || live_.BreakPending()) return kBreakWhileWaiting;
    if (CodeWaiting()) {
      int code = 0;
      if (scanCode_ >= 0) {
        code = scanCode_;
        scanCode_ = -1;
      } else {
        KeyScript::Item item;
        std::size_t next = 0;
        script_.Read(read_, item, next);
        read_ = next;
        if (item.kind == Kind::Key) code = item.value;
        // An extended key is two codes: 0 now, as `code` is left alone, and the scan code at the
        // next call.
        if (item.kind == Kind::ExtendedKey) scanCode_ = item.value;
      }
      HandBackWhenDone();
      return code;
    }
    HandBackWhenDone();
    // Nothing to read yet, so the clock leaps to the next typing time. The min keeps the unsigned
    // difference from wrapping when that time has passed.
    if (!handedBack_) PassTime(NextTypingTime() - std::min(NextTypingTime(), now_));
  }
}

void TypedAhead::EmptyKeyBuffer() {
  if (!handedBack_) {
    Arrive();
    // Drops what has been typed so far. Items still to arrive are kept.
    read_ = arrived_;
    scanCode_ = -1;
  }
  live_.EmptyKeyBuffer();
}

void TypedAhead::Sleep(unsigned milliseconds) {
  if (handedBack_) return live_.Sleep(milliseconds);
  PassTime(milliseconds);
  HandBackWhenDone();
}

std::uint64_t TypedAhead::Milliseconds() {
  if (!handedBack_) return now_;
  return now_ + (live_.Milliseconds() - std::min(live_.Milliseconds(), liveAtHandBack_));
}

std::uint64_t TypedAhead::LeapWholeTurns(std::uint64_t turnMilliseconds) {
  if (handedBack_) return live_.LeapWholeTurns(turnMilliseconds);
  Arrive();
  if (pace_ == ScriptPace::AsTyped || turnMilliseconds == 0 || CodeWaiting() || AllTyped()) return 0;
  const std::uint64_t limit = NextTypingTime();
  if (limit <= now_) return 0;
  // The 1 keeps the leap short of the next typing time: from 0 with a limit of 100 and turns of 25
  // it makes 3 turns, to 75, not 4.
  const std::uint64_t turns = (limit - 1 - now_) / turnMilliseconds;
  now_ += turns * turnMilliseconds;
  return turns;
}

void TypedAhead::Bell() {
  // A script replayed at once rings no bells.
  if (handedBack_ || pace_ == ScriptPace::AsTyped) live_.Bell();
}

}  // namespace platform::headless
