// Keys typed from a script ahead of a live keyboard: a saved screen replayed at once, or a
// recorded session played at its own speed, before the keyboard is handed back.
//
// While the script lasts, the program sees it as a headless run would (machine/key_history.h
// makes scripts for that): keys arrive at their typing times on a clock that moves in the
// program's pauses and leaps to the next typing time when the program waits. Replayed at once,
// that clock is all there is; played, every pause and every leap also takes its time on the
// live clock. Snapshots in the script are passed over. Keys pressed meanwhile are dropped when
// the script ends; a Ctrl-Break, or the window closed, acts at once.
#pragma once

#include "platform/backends/headless/key_script.h"
#include "platform/machine/backend.h"

namespace platform::headless {

enum class ScriptPace { AtOnce, AsTyped };

class TypedAhead final : public Backend {
 public:
  TypedAhead(Backend& live, KeyScript script, ScriptPace pace);

  void VideoModeSet() override { live_.VideoModeSet(); }
  void DacSet() override { live_.DacSet(); }
  bool BufferHasKeyCode() override;
  int TakeKeyCode() override;
  void EmptyKeyBuffer() override;
  bool BreakPending() override { return breakPending_ || live_.BreakPending(); }
  void Sleep(unsigned milliseconds) override;
  std::uint64_t Milliseconds() override;
  std::uint64_t LeapWholeTurns(std::uint64_t turnMilliseconds) override;
  void Bell() override;
  void ReportRunTimeError(std::string_view message) override { live_.ReportRunTimeError(message); }
  void ProgramEnding(int exitCode, EndReason reason) override { live_.ProgramEnding(exitCode, reason); }

  bool HandedBack() const { return handedBack_; }

 private:
  void Arrive();
  bool CodeWaiting();
  std::uint64_t NextTypingTime() const;
  bool AllTyped() const;
  void HandBackWhenDone();
  void PassTime(std::uint64_t milliseconds);

  Backend& live_;
  const KeyScript script_;
  const ScriptPace pace_;
  std::size_t arrived_ = 0, read_ = 0;
  std::uint64_t typedUntil_ = 0;
  int scanCode_ = -1;
  std::uint64_t now_ = 0;
  bool breakPending_ = false;
  bool handedBack_ = false;
  std::uint64_t liveAtHandBack_ = 0;  // the live clock when the script ended
};

}  // namespace platform::headless
