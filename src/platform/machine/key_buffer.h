// The PC's keyboard buffer as the backends that take real key presses keep it (the window and
// the page): every code goes in, in order, and none is ever dropped, except that a held key's
// repeats are not queued while 15 codes are waiting (the PC's buffer held 15 keys), so a held
// key does not run on long after it is let go. Ctrl-Break is remembered and leaves a 0 waiting,
// as on the PC, so a running palette cycle stops for it.
//
// Not synchronised: a backend whose keys arrive on another thread holds its own lock around
// every call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>

namespace platform {

class KeyBuffer {
 public:
  static constexpr std::size_t kRepeatLimit = 15;

  // Queues `codes`, unless they are a held key's repeat and the buffer is full. Returns
  // whether they went in.
  bool Push(std::span<const std::uint8_t> codes, bool repeat) {
    if (repeat && codes_.size() >= kRepeatLimit) return false;
    codes_.insert(codes_.end(), codes.begin(), codes.end());
    return true;
  }
  // Ctrl-Break. Returns whether one was pending already.
  bool PushBreak() {
    const bool pending = breakPending_;
    breakPending_ = true;
    codes_.push_back(0);
    return pending;
  }

  bool Empty() const { return codes_.empty(); }
  bool BreakPending() const { return breakPending_; }
  // The oldest code; the buffer must not be empty.
  std::uint8_t Take() {
    const std::uint8_t code = codes_.front();
    codes_.pop_front();
    return code;
  }
  void Clear() { codes_.clear(); }

 private:
  std::deque<std::uint8_t> codes_;
  bool breakPending_ = false;
};

}  // namespace platform
