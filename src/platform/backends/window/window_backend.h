// The backend of the window, as the program's thread sees it, and the handful of calls by which
// the window's thread feeds it keys and tells it the window was closed.
//
// The keyboard buffer (machine/key_buffer.h) is kept under a mutex.
// Waits (a key read, a pause, the last look after a run-time error) sleep on a condition
// variable; the window's thread is told each time the program starts or stops waiting, so it
// can draw at the display's rate while the program works and sleep while it waits.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "platform/machine/backend.h"
#include "platform/machine/key_buffer.h"
#include "platform/render/palette_recording.h"

namespace platform::window {

class WindowBackend final : public Backend {
 public:
  // `wake` is called from the program's thread, without a lock held, whenever the window's
  // thread should look again: the program starts or stops waiting, sets a video mode or the
  // DAC, rings the bell, reaches its end or finishes.
  using WakeFunction = void (*)(void* context);
  WindowBackend(WakeFunction wake, void* context);

  static constexpr std::size_t kRepeatLimit = KeyBuffer::kRepeatLimit;

  // --- the window's thread ---
  void PushKeyCodes(std::span<const std::uint8_t> codes, bool repeat);
  // Ctrl-Break: remembered, leaves a 0 waiting, and ends a key read that is waiting. Returns
  // whether one was pending already.
  bool PushBreak();
  // Any key press, whether it gives codes or not: ends the last look after a run-time error.
  void NoteKeyPress();
  // The close button: the program's next (or current) wait ends the run with exit code 255.
  void RequestClose();
  // True while the program sleeps in a wait: video memory, DAC and text are as it left them.
  bool ProgramWaiting();
  // True from the start of the last look after a run-time error until the run ends.
  bool ShowingEnd();
  // Bell requests since the start; compare with the last value seen.
  std::uint32_t BellRequests();
  // The run is over (Finish was called); `exitCode` is its code.
  bool WaitUntilFinished(std::chrono::milliseconds timeout, int& exitCode);
  bool Finished(int& exitCode);
  // A recording of the palette (render/palette_recording.h), on the program's clock: started
  // only while the graphics screen is shown (false otherwise); stopped by StopRecording, a
  // whole turn, leaving the picture or the end of the run, and then handed over once.
  bool StartRecording();
  bool Recording();
  void StopRecording();
  std::vector<PaletteRecording> TakeFinishedRecordings();

  // --- the program's thread ---
  void Finish(int exitCode);  // after RunProgram returned

  void VideoModeSet() override;
  void DacSet() override;
  bool BufferHasKeyCode() override;
  int TakeKeyCode() override;
  void EmptyKeyBuffer() override;
  bool BreakPending() override;
  void Sleep(unsigned milliseconds) override;
  std::uint64_t Milliseconds() override;
  void Bell() override;
  void ProgramEnding(int exitCode, EndReason reason) override;

 private:
  // Marks the program as waiting (or working again) and tells the window's thread; takes the
  // lock held by `held` and gives it back held.
  void SetWaiting(std::unique_lock<std::mutex>& held, bool waiting);
  [[noreturn]] void EndForClose(std::unique_lock<std::mutex>& held);
  void Wake() { wake_(context_); }

  WakeFunction wake_;
  void* context_;
  // For the tests that type into a real window: every code the program takes, on stderr.
  const bool logKeys_;
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();

  std::mutex lock_;
  std::condition_variable changed_;  // keys, break, close, dismissal, finish
  KeyBuffer keys_;
  bool closeRequested_ = false;
  bool waiting_ = false;
  bool showingEnd_ = false;
  std::uint64_t keyPresses_ = 0;
  std::uint32_t bellRequests_ = 0;
  bool finished_ = false;
  int exitCode_ = 0;

  void EndRecording(bool stop);
  std::mutex recordingLock_;  // the recordings; taken without lock_, never with it
  std::optional<PaletteRecording> recording_;
  std::vector<PaletteRecording> finishedRecordings_;
};

}  // namespace platform::window
