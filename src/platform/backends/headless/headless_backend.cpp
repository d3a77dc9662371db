#include "platform/backends/headless/headless_backend.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <optional>
#include <stdexcept>

#include "platform/host/file_output.h"
#include "platform/machine/interrupt.h"

namespace platform::headless {

namespace {

using Kind = ScriptItem::Kind;

// The keyboard buffer is the part of the script whose typing time has come and that has not
// been read yet: from read_ to arrived_, plus the scan code of an extended key whose 0 was
// read, plus the 0 that a Ctrl-Break from outside leaves. Snapshots sit in it in their place.
class HeadlessBackend final : public Backend {
 public:
  HeadlessBackend(KeyScript script, SnapshotTaker takeSnapshot, GifWriter writeGif)
      : script_(std::move(script)),
        takeSnapshot_(std::move(takeSnapshot)),
        writeGif_(std::move(writeGif)),
        lastTypingTime_(script_.TotalWait()) {}

  void VideoModeSet() override {
    if (recording_) EndGif(true);
  }

  void DacSet() override {
    if (recording_ && !recording_->DacLoaded(now_)) EndGif();
  }

  bool BufferHasKeyCode() override {
    Arrive();
    return CodeWaiting();
  }

  int TakeKeyCode() override {
    for (;;) {
      Arrive();
      if (breakPending_) return kBreakWhileWaiting;
      if (CodeWaiting()) {
        if (breakPending_) return kBreakWhileWaiting;
        lastRead_ = now_;
        return TakeCode();
      }
      if (AllTyped()) {
        // A Ctrl-Break that came while the last snapshots were written still counts.
        if (TakeInterrupt()) continue;
        EndProgram(kExitScriptDone, EndReason::ScriptDone);
      }
      now_ = std::max(now_, NextTypingTime());
    }
  }

  // Snapshots typed before this point go with the keys: the program empties the buffer only to
  // end the run.
  void EmptyKeyBuffer() override {
    Arrive();
    read_ = arrived_;
    scanCode_ = -1;
    interruptCode_ = false;
    lastRead_ = now_;
  }

  bool BreakPending() override {
    Arrive();
    return breakPending_;
  }

  void Sleep(unsigned milliseconds) override {
    now_ += milliseconds;
    Arrive();
    if (now_ >= IdleEnd()) EndProgram(kExitScriptDone, EndReason::ScriptDone);
  }

  std::uint64_t Milliseconds() override { return now_; }

  std::uint64_t LeapWholeTurns(std::uint64_t turnMilliseconds) override {
    Arrive();
    if (turnMilliseconds == 0 || Waiting() || breakPending_ || recording_) return 0;
    // Up to the first moment anything could happen: a key typed, or the end of the run.
    std::uint64_t limit = IdleEnd();
    if (!AllTyped()) limit = std::min(limit, NextTypingTime());
    if (limit <= now_) return 0;
    const std::uint64_t turns = (limit - 1 - now_) / turnMilliseconds;
    now_ += turns * turnMilliseconds;
    return turns;
  }

  void ProgramEnding(int, EndReason) override {
    {
      const HoldFileWrites hold;
      ending_ = true;
    }
    if (recording_) EndGif();
    if (!snapshotFailed_) Snap("exit");
  }

  // --- from the interrupt watch's thread ---
  bool BreakPendingFromOutside() const { return breakPending_.load(); }

  [[noreturn]] void EndAtOnce() {
    // Nothing waits any more: not a snapshot the program waits in, nor the exit snapshot below.
    AbandonWaits();
    const HoldFileWrites hold;  // a snapshot being written is finished first, and no other starts
    // The run is ending by itself, and its exit snapshot waited (for a FIFO's reader).
    if (ending_) _exit(kExitBreak);
    try {
      takeSnapshot_("exit");
    } catch (const WaitAbandoned&) {
      _exit(kExitBreak);  // the exit snapshot would have waited: left out
    } catch (const std::exception& e) {
      std::fprintf(stderr, "morveth: %s\n", e.what());
      _exit(kExitSnapshotFailed);
    }
    _exit(kExitBreak);
  }

 private:
  // Items whose typing time has come enter the buffer: a Ctrl-Break is pending from then on.
  void Arrive() {
    TakeInterrupt();
    KeyScript::Item item;
    std::size_t next = 0;
    while (script_.Read(arrived_, item, next) && TypingTime(item) <= now_) {
      if (item.kind == Kind::Wait) typedUntil_ += static_cast<std::uint32_t>(item.value);
      if (item.kind == Kind::Break) breakPending_ = true;
      arrived_ = next;
    }
  }

  // A Ctrl-Break from outside: pending, with a 0 left waiting so that a palette cycle stops.
  bool TakeInterrupt() {
    if (!InterruptRequested() || breakPending_) return false;
    breakPending_ = true;
    interruptCode_ = true;
    return true;
  }

  std::uint64_t TypingTime(const KeyScript::Item& item) const {
    return typedUntil_ + (item.kind == Kind::Wait ? static_cast<std::uint32_t>(item.value) : 0);
  }
  bool AllTyped() const {
    KeyScript::Item item;
    std::size_t next = 0;
    return !script_.Read(arrived_, item, next);
  }
  std::uint64_t NextTypingTime() const {
    KeyScript::Item item;
    std::size_t next = 0;
    return script_.Read(arrived_, item, next) ? TypingTime(item) : typedUntil_;
  }
  // A minute after the last key was typed or read: a program that reads keys is never ended in
  // its pauses while keys wait.
  std::uint64_t IdleEnd() const { return std::max(lastTypingTime_, lastRead_) + kIdleLimitMilliseconds; }

  // Whether anything (a code or a snapshot) is in the buffer; passes over the waits in it.
  bool Waiting() {
    if (scanCode_ >= 0 || interruptCode_) return true;
    KeyScript::Item item;
    std::size_t next = 0;
    while (read_ < arrived_ && script_.Read(read_, item, next)) {
      if (item.kind != Kind::Wait) return true;
      read_ = next;
    }
    return false;
  }

  // Whether a code is waiting. Only key reading comes here, and it takes the snapshots at the
  // front of the buffer: a write that looks for Ctrl-Break must not catch a screen half drawn.
  bool CodeWaiting() {
    if (scanCode_ >= 0) return true;
    KeyScript::Item item;
    std::size_t next = 0;
    while (read_ < arrived_ && script_.Read(read_, item, next)) {
      if (item.kind == Kind::Key || item.kind == Kind::ExtendedKey || item.kind == Kind::Break) return true;
      read_ = next;
      if (item.kind == Kind::Gif) Gif(item.name);
      if (item.kind != Kind::Snapshot) continue;
      Snap(std::string(item.name));
      // A Ctrl-Break from outside empties the buffer when it acts: the snapshots after it too.
      if (TakeInterrupt()) return true;
    }
    return interruptCode_;
  }

  // The front code, after CodeWaiting said there is one.
  int TakeCode() {
    if (scanCode_ >= 0) {
      const int code = scanCode_;
      scanCode_ = -1;
      return code;
    }
    KeyScript::Item item;
    std::size_t next = 0;
    if (read_ < arrived_ && script_.Read(read_, item, next)) {
      read_ = next;
      if (item.kind == Kind::Key) return item.value;
      if (item.kind == Kind::ExtendedKey) scanCode_ = item.value;
      return 0;  // an extended key's first code, or the one a Ctrl-Break leaves
    }
    interruptCode_ = false;
    return 0;
  }

  // A snapshot that cannot be written ends the run, after one line on stderr.
  void Snap(const std::string& name) {
    try {
      takeSnapshot_(name);
    } catch (const WaitAbandoned&) {
      const HoldFileWrites untilTheEnd;  // the interrupt watch holds it and ends the run
    } catch (const std::exception& e) {
      std::fprintf(stderr, "morveth: %s\n", e.what());
      snapshotFailed_ = true;
      EndProgram(kExitSnapshotFailed, EndReason::ScriptDone);
    }
  }

  // <gif NAME> and <gif>: a recording in place of the one going on, if any; one of nothing
  // but the graphics screen.
  void Gif(std::string_view name) {
    if (recording_) EndGif();
    if (name.empty()) return;
    if (video.mode.load() != VideoMode::Graphics) {
      Fail("cannot record " + std::string(name) + ".gif: no picture is on the screen");
    }
    gifName_ = name;
    recording_.emplace(now_);
  }

  // The recording ends now and is written; one that cannot be ends the run as a snapshot does.
  void EndGif(bool atModeSet = false) {
    PaletteRecording recording = std::move(*recording_);
    recording_.reset();
    if (atModeSet) {
      recording.StopAtModeSet();
    } else {
      recording.Stop(now_);
    }
    // A recording starts only in key reads, never inside a mode set: it holds a frame.
    try {
      if (!writeGif_) throw std::runtime_error("cannot write " + gifName_ + ".gif: this run writes no files");
      writeGif_(gifName_, recording.Frames());
    } catch (const std::exception& e) {
      Fail(e.what());
    }
  }

  [[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "morveth: %s\n", message.c_str());
    snapshotFailed_ = true;
    EndProgram(kExitSnapshotFailed, EndReason::ScriptDone);
  }

  const KeyScript script_;
  const SnapshotTaker takeSnapshot_;
  const GifWriter writeGif_;
  std::optional<PaletteRecording> recording_;
  std::string gifName_;
  const std::uint64_t lastTypingTime_;
  std::size_t arrived_ = 0;       // the first item not yet typed
  std::uint64_t typedUntil_ = 0;  // the waits before it
  std::size_t read_ = 0;          // the first item typed and not yet read
  int scanCode_ = -1;             // the second code of an extended key, when its first was read
  bool interruptCode_ = false;    // the 0 of a Ctrl-Break from outside
  std::uint64_t now_ = 0;
  std::uint64_t lastRead_ = 0;  // when the program last took a code (or emptied the buffer)
  std::atomic<bool> breakPending_{false};
  std::atomic<bool> ending_{false};
  bool snapshotFailed_ = false;
};

HeadlessBackend& Headless(Backend& backend) {
  auto* headless = dynamic_cast<HeadlessBackend*>(&backend);
  if (!headless) throw std::logic_error("not a headless backend");
  return *headless;
}

}  // namespace

std::unique_ptr<Backend> MakeHeadlessBackend(KeyScript script, SnapshotTaker takeSnapshot, GifWriter writeGif) {
  return std::make_unique<HeadlessBackend>(std::move(script), std::move(takeSnapshot), std::move(writeGif));
}

std::unique_ptr<Backend> MakeHeadlessBackend(const std::vector<ScriptItem>& script, SnapshotTaker takeSnapshot,
                                             GifWriter writeGif) {
  return MakeHeadlessBackend(KeyScript(script), std::move(takeSnapshot), std::move(writeGif));
}

bool BreakPendingFromOutside(Backend& headless) { return Headless(headless).BreakPendingFromOutside(); }

[[noreturn]] void EndAtOnce(Backend& headless) { Headless(headless).EndAtOnce(); }

}  // namespace platform::headless
