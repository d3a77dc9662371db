/*
 * Plays a script of keys, breaks, waits and snapshots to the program on a simulated clock, without
 * real waiting. The constructor gives each item a due time; Arrive moves due items into the
 * buffer, from which key reads take codes and trigger snapshots. The clock moves only in Sleep and
 * when a key read finds nothing.
 */
#include "platform/headless/headless_backend.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <stdexcept>

#include "platform/interrupt.h"

namespace platform::headless {

namespace {

class HeadlessBackend final : public Backend {
 public:
  HeadlessBackend(std::vector<ScriptItem> script, SnapshotTaker takeSnapshot)
      : script_(std::move(script)), takeSnapshot_(std::move(takeSnapshot)) {
    std::uint64_t time = 0;
    for (const auto& item : script_) {
      // A wait delays itself and what follows: key, wait 500, key gives the times 0, 500, 500.
      if (item.kind == ScriptItem::Kind::Wait) time += static_cast<std::uint64_t>(item.value);
      typingTimes_.push_back(time);
    }
    lastTypingTime_ = time;
  }

  bool BufferHasKeyCode() override {
    Arrive(true);
    return !buffer_.empty();
  }

  int TakeKeyCode() override {
    for (;;) {
      Arrive(true);
      if (breakPending_) return kBreakWhileWaiting;
      if (!buffer_.empty()) {
        const int code = buffer_.front().code;
        buffer_.pop_front();
        return code;
      }
      if (next_ == script_.size()) EndProgram(kExitScriptDone, EndReason::ScriptDone);
      // Arrive has taken all that was due, so this jumps to the next item and each round makes
      // progress: at 200 with an item due at 500, the clock becomes 500.
      now_ = std::max(now_, typingTimes_[next_]);
    }
  }

  void EmptyKeyBuffer() override {
    // Due keys must enter first, or they would survive the emptying. Snapshot entries are kept, so
    // a flush loses none of them.
    Arrive(false);
    std::erase_if(buffer_, [](const Entry& e) { return e.snapshot.empty(); });
  }

  bool BreakPending() override {
    Arrive(false);
    return breakPending_;
  }

  void Sleep(unsigned milliseconds) override {
    now_ += milliseconds;
    // Ends a program that goes on pausing without reading keys, counted from the last due time in
    // the script.
    if (now_ >= lastTypingTime_ + kIdleLimitMilliseconds) {
      EndProgram(kExitScriptDone, EndReason::ScriptDone);
    }
  }

  std::uint64_t Milliseconds() override { return now_; }

  void ProgramEnding(int, EndReason) override {
    // After a failed snapshot none is tried again; another failure would call EndProgram while the
    // run is already ending.
    if (!snapshotFailed_) Snap("exit");
  }

 private:
  // Codes and snapshots share one queue, so a snapshot waits until the keys before it have been
  // read.
  struct Entry {
    int code = 0;
    std::string snapshot;  // not empty: take this snapshot when reading reaches it
  };

  // Keys whose typing time has come enter the buffer. Only key reading takes the snapshots at
  // its front: a write that looks for Ctrl-Break must not catch a screen half drawn.
  void Arrive(bool reading) {
    if (InterruptRequested() && !breakPending_) Break();
    for (; next_ < script_.size() && typingTimes_[next_] <= now_; ++next_) {
      const ScriptItem& item = script_[next_];
      switch (item.kind) {
        case ScriptItem::Kind::Key:
          buffer_.push_back({item.value, {}});
          break;
        case ScriptItem::Kind::ExtendedKey:
          // An extended key takes two reads: first 0, then its own code.
          buffer_.push_back({0, {}});
          buffer_.push_back({item.value, {}});
          break;
        case ScriptItem::Kind::Break:
          Break();
          break;
        case ScriptItem::Kind::Snapshot:
          buffer_.push_back({0, item.name});
          break;
        case ScriptItem::Kind::Wait:
          break;
      }
    }
    // Takes snapshots that follow each other in one go, leaving a code at the front or an empty
    // buffer.
    while (reading && !buffer_.empty() && !buffer_.front().snapshot.empty()) {
      const std::string name = buffer_.front().snapshot;
      buffer_.pop_front();
      Snap(name);
    }
  }

  // Ctrl-Break leaves a code waiting, so a running palette cycle stops for it.
  void Break() {
    breakPending_ = true;
    buffer_.push_back({0, {}});
  }

  // A snapshot that cannot be written ends the run, after one line on stderr.
  void Snap(const std::string& name) {
    try {
      takeSnapshot_(name);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "morveth: %s\n", e.what());
      // Set before EndProgram, so that ProgramEnding finds it.
      snapshotFailed_ = true;
      EndProgram(kExitSnapshotFailed, EndReason::ScriptDone);
    }
  }

  std::vector<ScriptItem> script_;
  // Parallel to script_: next_ indexes both.
  std::vector<std::uint64_t> typingTimes_;
  std::uint64_t lastTypingTime_ = 0;
  std::size_t next_ = 0;
  std::uint64_t now_ = 0;
  std::deque<Entry> buffer_;
  bool breakPending_ = false;
  bool snapshotFailed_ = false;
  SnapshotTaker takeSnapshot_;
};

}  // namespace

std::unique_ptr<Backend> MakeHeadlessBackend(std::vector<ScriptItem> script, SnapshotTaker takeSnapshot) {
  return std::make_unique<HeadlessBackend>(std::move(script), std::move(takeSnapshot));
}

}  // namespace platform::headless
