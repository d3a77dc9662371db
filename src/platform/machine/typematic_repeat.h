// A held key repeats as the PC's keyboard does by default: after half a second, 10.9 times a
// second; the desktop's own key repeat is not used. `Key` names a physical key in the
// backend's own terms, with `None` for no key.
//
// Which presses are the desktop's repeat: a backend may see real presses marked as repeats
// (SDL marks a press so whenever it has seen no release of the key since its last press, and
// on X11 it takes a release followed within 2 ms by the next press of the same key for the
// desktop's repeat, dropping the release; so in a fast burst, a paste or a tool that types,
// real presses come marked). Only the key held last repeats on a desktop, and only once it has
// been held for the desktop's delay (never less than kDesktopDelayFloorMs): a marked press of
// any other key, or sooner, is a real press.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace platform {

template <class Key, Key None>
class TypematicRepeat {
 public:
  static constexpr std::uint64_t kDelayMs = 500;
  static constexpr std::uint64_t kPeriodMs = 92;
  static constexpr std::uint64_t kDesktopDelayFloorMs = 150;

  // Whether a press marked as a repeat is the desktop's repeat of the held key.
  bool IsDesktopRepeat(Key key, std::uint64_t now) const {
    return key == key_ && now >= heldSince_ + kDesktopDelayFloorMs;
  }
  // A key went down at `now` (not a modifier, not the desktop's repeat): it is the one held.
  // `markedRepeat`: the backend marked it as a repeat (a real press of a fast burst).
  void Press(Key key, std::uint64_t now, bool markedRepeat = false) {
    if (key != key_ || !markedRepeat) heldSince_ = now;
    key_ = key;
    codes_.clear();
    nextRepeat_ = now + kDelayMs;
  }
  // The codes the held key's press gave, as they come; they are what repeats.
  void AddCodes(std::span<const std::uint8_t> codes) {
    if (key_ != None) codes_.insert(codes_.end(), codes.begin(), codes.end());
  }
  // Nothing repeats once the held key is up.
  void Release(Key key) {
    if (key == key_) Forget();
  }
  // The focus went elsewhere: the key's release will not be seen.
  void Forget() {
    key_ = None;
    codes_.clear();
  }
  // The codes to type again at `now`, or none.
  std::span<const std::uint8_t> Due(std::uint64_t now) {
    if (codes_.empty() || now < nextRepeat_) return {};
    nextRepeat_ = now + kPeriodMs;
    return codes_;
  }
  // When Due has codes next, or UINT64_MAX.
  std::uint64_t NextRepeat() const { return codes_.empty() ? std::numeric_limits<std::uint64_t>::max() : nextRepeat_; }

 private:
  Key key_ = None;
  std::uint64_t heldSince_ = 0;  // the key's last press that was not marked as a repeat
  std::vector<std::uint8_t> codes_;
  std::uint64_t nextRepeat_ = 0;
};

}  // namespace platform
