#include "platform/machine/key_history.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>

#include "platform/machine/pc_keys.h"
#include "platform/machine/platform.h"

namespace platform {

namespace {

// As a key script holds its items: a byte below 0x80 is a key of that code; the others start
// an item.
enum Marker : unsigned char {
  kHighKey = 0x80,     // then a key code of 0x80 or more
  kBreak = 0x81,       //
  kWait = 0x82,        // then the compact and the real milliseconds, seven bits a byte
  kScreenshot = 0x83,  // then the length of the name (a byte) and the name
};

// A clock that counts the program's pauses, and leaps to a key's typing time when the program
// waits for it.
struct Clock {
  std::uint64_t now = 0;
  std::uint64_t last = 0;  // the typing time of the last item
};

class History {
 public:
  void Sleeping(std::uint64_t ms) {
    const std::lock_guard hold(lock_);
    sleeping_ = ms;
  }

  void Slept(std::uint64_t ms) {
    const std::lock_guard hold(lock_);
    compact_.now += ms;
    real_.now += ms;
    falsePoll_ = false;
    sleeping_ = 0;
  }

  void Polled(bool waiting) {
    const std::lock_guard hold(lock_);
    if (!waiting) {
      falsePoll_ = true;
    } else if (!frontSeen_) {
      frontSeen_ = true;
      frontCompact_ = compact_.now;
      frontReal_ = real_.now;
    }
  }

  void Taken(int code) {
    if (code < 0) return BreakSeen();
    const std::uint64_t programNow = Milliseconds();
    const std::lock_guard hold(lock_);
    std::uint64_t compact = frontCompact_, real = frontReal_;
    if (!frontSeen_) {
      // Waited for: typed after every poll that missed it.
      const std::uint64_t after = falsePoll_ ? 1 : 0;
      compact = std::max(compact_.now + after, compact_.last);
      real = std::max(real_.now + after, real_.last + (programNow - std::min(programNow, lastTake_)));
    }
    Place(compact, real);
    if (code < 0x80) {
      bytes_ += static_cast<char>(code);
    } else {
      bytes_ += static_cast<char>(kHighKey);
      bytes_ += static_cast<char>(code);
    }
    frontSeen_ = falsePoll_ = false;
    lastTake_ = programNow;
  }

  void BreakSeen() {
    const std::lock_guard hold(lock_);
    if (breakSeen_) return;
    breakSeen_ = true;
    Place(compact_.now, real_.now);
    bytes_ += static_cast<char>(kBreak);
  }

  void Screenshot(std::string_view name) {
    const std::lock_guard hold(lock_);
    name = name.substr(0, 255);
    // Before a key the program has seen already: its screen was shown before that key.
    const std::uint64_t after = ScreenAfter();
    Place(frontSeen_ ? std::min(compact_.now, frontCompact_) : compact_.now + after,
          frontSeen_ ? std::min(real_.now, frontReal_) : real_.now + after, false);
    bytes_ += static_cast<char>(kScreenshot);
    bytes_ += static_cast<char>(name.size());
    bytes_.append(name);
  }

  void Reset() {
    const std::lock_guard hold(lock_);
    std::string().swap(bytes_);
    compact_ = real_ = Clock{};
    frontSeen_ = falsePoll_ = breakSeen_ = false;
    sleeping_ = 0;
    frontCompact_ = frontReal_ = lastTake_ = 0;
  }

  void Visit(KeyTiming timing, bool screenshots, bool untilNow, const std::function<void(const HistoryItem&)>& visit) {
    const std::lock_guard hold(lock_);
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes_[i]); };
    std::uint64_t pending = 0;
    const auto item = [&](HistoryItem::Kind kind, std::uint64_t value, std::string_view name = {}) {
      if (pending > 0) visit({HistoryItem::Kind::Wait, pending, {}});
      pending = 0;
      visit({kind, value, name});
    };
    for (std::size_t i = 0; i < bytes_.size();) {
      const unsigned char first = at(i);
      if (first < 0x80) {
        item(HistoryItem::Kind::Key, first);
        i += 1;
      } else if (first == kHighKey) {
        item(HistoryItem::Kind::Key, at(i + 1));
        i += 2;
      } else if (first == kBreak) {
        item(HistoryItem::Kind::Break, 0);
        i += 1;
      } else if (first == kWait) {
        ++i;
        const std::uint64_t compact = ReadNumber(i), real = ReadNumber(i);
        pending += timing == KeyTiming::Compact ? compact : real;
      } else {
        const std::size_t length = at(i + 1);
        if (screenshots) item(HistoryItem::Kind::Screenshot, 0, std::string_view(bytes_).substr(i + 2, length));
        i += 2 + length;
      }
    }
    if (untilNow && !frontSeen_) {
      // Up to the screen shown now, as a screenshot would be placed.
      const Clock& clock = timing == KeyTiming::Compact ? compact_ : real_;
      pending += clock.now + ScreenAfter() - std::min(clock.now + ScreenAfter(), clock.last);
    }
    if (pending > 0) visit({HistoryItem::Kind::Wait, pending, {}});
  }

 private:
  // How long after the clocks' present time a headless run shows the screen shown now: at the
  // end of a pause the program is in (where it looks for keys next), just after a look for keys
  // that found none, or now.
  std::uint64_t ScreenAfter() const { return sleeping_ > 0 ? sleeping_ : falsePoll_ ? 1 : 0; }

  // The next item is typed at these times: a wait before it when either moved. A key moves the
  // clocks there; a screenshot does not, the program's time is where it was.
  void Place(std::uint64_t compact, std::uint64_t real, bool moveClocks = true) {
    compact = std::max(compact, compact_.last);
    real = std::max(real, real_.last);
    if (compact != compact_.last || real != real_.last) {
      bytes_ += static_cast<char>(kWait);
      WriteNumber(compact - compact_.last);
      WriteNumber(real - real_.last);
    }
    compact_.last = compact;
    real_.last = real;
    if (!moveClocks) return;
    compact_.now = std::max(compact_.now, compact);
    real_.now = std::max(real_.now, real);
  }

  void WriteNumber(std::uint64_t n) {
    while (n >= 0x80) {
      bytes_ += static_cast<char>(0x80 | (n & 0x7F));
      n >>= 7;
    }
    bytes_ += static_cast<char>(n);
  }

  std::uint64_t ReadNumber(std::size_t& i) const {
    std::uint64_t n = 0;
    for (int shift = 0; i < bytes_.size(); shift += 7) {
      const auto byte = static_cast<unsigned char>(bytes_[i++]);
      n |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
      if (!(byte & 0x80)) break;
    }
    return n;
  }

  std::mutex lock_;
  std::string bytes_;
  Clock compact_, real_;
  bool frontSeen_ = false;  // a poll found the next key waiting, at these times
  std::uint64_t frontCompact_ = 0, frontReal_ = 0;
  bool falsePoll_ = false;      // a poll at the clocks' present time found nothing
  std::uint64_t sleeping_ = 0;  // the pause the program is in
  bool breakSeen_ = false;
  std::uint64_t lastTake_ = 0;  // the program's clock at the last key taken
};

History& TheHistory() {
  static History history;
  return history;
}

}  // namespace

void NoteSleeping(std::uint64_t milliseconds) { TheHistory().Sleeping(milliseconds); }
void NoteSlept(std::uint64_t milliseconds) {
  if (milliseconds > 0) TheHistory().Slept(milliseconds);
}
void NotePolled(bool codeWaiting) { TheHistory().Polled(codeWaiting); }
void NoteTaken(int code) { TheHistory().Taken(code); }
void NoteBreakSeen() { TheHistory().BreakSeen(); }
void NoteScreenshot(std::string_view name) { TheHistory().Screenshot(name); }
void ResetKeyHistory() { TheHistory().Reset(); }

void VisitKeyHistory(KeyTiming timing, bool screenshots, bool untilNow,
                     const std::function<void(const HistoryItem&)>& visit) {
  TheHistory().Visit(timing, screenshots, untilNow, visit);
}

namespace {

constexpr std::uint64_t kLongestWait = 999999999;  // what one <wait> of a key script takes

// The name an extended key is written with, where a key script has one: a cursor key, a
// function key in any of its forms, or Alt with a letter.
std::optional<std::string> ExtendedKeyName(int scanCode) {
  for (const auto& key : kNavigationKeys) {
    if (key.ScanCode(KeyForm::Plain) == scanCode) return std::string(key.name);
  }
  for (int form = 0; form < 4; ++form) {
    for (int f = 1; f <= 12; ++f) {
      if (FunctionKeyScanCode(f, static_cast<KeyForm>(form)) == scanCode) {
        return std::string(kKeyFormPrefixes[form]) + "F" + std::to_string(f);
      }
    }
  }
  for (int letter = 0; letter < 26; ++letter) {
    if (AltLetterScanCode(letter) == scanCode) return std::string("Alt-") + static_cast<char>('A' + letter);
  }
  return std::nullopt;
}

void AppendKey(std::string& text, int code) {
  if (code > ' ' && code < 127 && code != '<') {
    text += static_cast<char>(code);
    return;
  }
  for (const auto& key : kPlainKeys) {
    if (key.code == code) {
      text.append("<").append(key.name).append(">");
      return;
    }
  }
  if (code >= 1 && code <= 26) {
    text.append("<Ctrl-").append(1, static_cast<char>('A' + code - 1)).append(">");
    return;
  }
  text.append("<code ").append(std::to_string(code)).append(">");
}

}  // namespace

std::optional<std::string> KeyHistoryScript(KeyTiming timing, bool screenshots, bool untilNow, std::size_t longest) {
  std::string text;
  bool tooLong = false;
  bool zeroPending = false;  // a 0 just read: with the code after it, an extended key
  const auto flushZero = [&] {
    if (zeroPending) AppendKey(text, 0);
    zeroPending = false;
  };
  VisitKeyHistory(timing, screenshots, untilNow, [&](const HistoryItem& item) {
    if (tooLong || text.size() > longest) {
      tooLong = true;
      std::string().swap(text);
      return;
    }
    switch (item.kind) {
      case HistoryItem::Kind::Key: {
        const int code = static_cast<int>(item.value);
        if (zeroPending) {
          zeroPending = false;
          if (auto name = ExtendedKeyName(code)) {
            text.append("<").append(*name).append(">");
          } else {
            AppendKey(text, 0);
            AppendKey(text, code);
          }
        } else if (code == 0) {
          zeroPending = true;
        } else {
          AppendKey(text, code);
        }
        break;
      }
      case HistoryItem::Kind::Break:
        flushZero();
        text += "<Ctrl-Break>";
        break;
      case HistoryItem::Kind::Wait:
        flushZero();
        for (std::uint64_t left = item.value; left > 0;) {
          const std::uint64_t part = std::min(left, kLongestWait);
          text.append("<wait ").append(std::to_string(part)).append(">");
          left -= part;
        }
        break;
      case HistoryItem::Kind::Screenshot:
        flushZero();
        text.append("<snap ").append(item.name).append(">");
        break;
    }
  });
  flushZero();
  if (tooLong || text.size() > longest) return std::nullopt;
  return text;
}

}  // namespace platform
