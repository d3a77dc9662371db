/*
 * Joins two threads through state kept under one mutex. The window's thread pushes keys, breaks,
 * presses and the close request and notifies the condition variable; the program's thread sleeps
 * on it in its waits and calls the wake function when there is something to look at. Palette
 * recordings have a mutex of their own, because either thread may start or end them. Finish comes
 * last and publishes the exit code.
 */
#include "platform/backends/window/window_backend.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/machine/exit_codes.h"

namespace platform::window {

WindowBackend::WindowBackend(WakeFunction wake, void* context)
    : wake_(wake), context_(context), logKeys_(std::getenv("MORVETH_KEY_LOG") != nullptr) {}

// --- the window's thread ---

void WindowBackend::PushKeyCodes(std::span<const std::uint8_t> codes, bool repeat) {
  if (codes.empty()) return;
  {
    std::lock_guard hold(lock_);
    if (!keys_.Push(codes, repeat)) return;
  }
  changed_.notify_all();
}

bool WindowBackend::PushBreak() {
  bool pending = false;
  {
    std::lock_guard hold(lock_);
    pending = keys_.PushBreak();
  }
  changed_.notify_all();
  return pending;
}

void WindowBackend::NoteKeyPress() {
  {
    std::lock_guard hold(lock_);
    ++keyPresses_;
  }
  changed_.notify_all();
}

void WindowBackend::RequestClose() {
  {
    std::lock_guard hold(lock_);
    closeRequested_ = true;
  }
  changed_.notify_all();
}

bool WindowBackend::ProgramWaiting() {
  std::lock_guard hold(lock_);
  return waiting_;
}

bool WindowBackend::ShowingEnd() {
  std::lock_guard hold(lock_);
  return showingEnd_;
}

std::uint32_t WindowBackend::BellRequests() {
  std::lock_guard hold(lock_);
  return bellRequests_;
}

bool WindowBackend::WaitUntilFinished(std::chrono::milliseconds timeout, int& exitCode) {
  std::unique_lock hold(lock_);
  // On a timeout the result is false and the caller's exitCode keeps its old value.
  if (!changed_.wait_for(hold, timeout, [this] { return finished_; })) return false;
  exitCode = exitCode_;
  return true;
}

bool WindowBackend::Finished(int& exitCode) {
  std::lock_guard hold(lock_);
  // Written even when the result is false; until Finish it is 0, so the result must be tested
  // first.
  exitCode = exitCode_;
  return finished_;
}

// --- the program's thread ---

void WindowBackend::SetWaiting(std::unique_lock<std::mutex>& held, bool waiting) {
  waiting_ = waiting;
  // The mutex is not recursive, so it is released for the wake function, which may lead to
  // ProgramWaiting. State can change in that gap, so callers must test their condition again
  // afterwards.
  held.unlock();
  Wake();
  held.lock();
}

void WindowBackend::EndForClose(std::unique_lock<std::mutex>& held) {
  held.unlock();
  EndProgram(kExitBreak, EndReason::WindowClosed);
}

void WindowBackend::Finish(int exitCode) {
  {
    // Flag and code change under one lock, so a waiter that sees finished_ also sees its code.
    std::lock_guard hold(lock_);
    finished_ = true;
    exitCode_ = exitCode;
    waiting_ = true;  // nothing will touch the screen any more
  }
  changed_.notify_all();
  Wake();
}

void WindowBackend::VideoModeSet() {
  {
    std::lock_guard hold(recordingLock_);
    if (recording_) {
      // StopAtModeSet has already stopped the recording, hence false: Stop is not called on top of
      // it.
      recording_->StopAtModeSet();
      EndRecording(false);
    }
  }
  Wake();
}

void WindowBackend::DacSet() {
  {
    std::lock_guard hold(recordingLock_);
    if (recording_ && !recording_->DacLoaded(Milliseconds())) EndRecording(false);
  }
  Wake();
}

bool WindowBackend::BufferHasKeyCode() {
  std::lock_guard hold(lock_);
  return !keys_.Empty();
}

int WindowBackend::TakeKeyCode() {
  std::unique_lock hold(lock_);
  // Evaluated only with lock_ held. A key that arrives while SetWaiting has the lock released is
  // found here before the wait sleeps.
  auto ready = [this] { return keys_.BreakPending() || !keys_.Empty() || closeRequested_; };
  if (!ready()) {
    SetWaiting(hold, true);
    changed_.wait(hold, ready);
    SetWaiting(hold, false);
  }
  // Closing wins over a break, and a break over buffered keys; for a break no code is taken from
  // the buffer.
  if (closeRequested_) EndForClose(hold);
  if (keys_.BreakPending()) return kBreakWhileWaiting;
  const int code = keys_.Take();
  if (logKeys_) std::fprintf(stderr, "morveth: key code %d\n", code);
  return code;
}

void WindowBackend::EmptyKeyBuffer() {
  std::lock_guard hold(lock_);
  keys_.Clear();
}

bool WindowBackend::BreakPending() {
  std::lock_guard hold(lock_);
  return keys_.BreakPending();
}

void WindowBackend::Sleep(unsigned milliseconds) {
  // Fixed before the lock is taken, so time spent on locking and waking counts towards the pause.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  std::unique_lock hold(lock_);
  if (closeRequested_) EndForClose(hold);
  if (milliseconds == 0) return;
  SetWaiting(hold, true);
  // Keys and breaks also notify, but only a close request cuts the pause short.
  changed_.wait_until(hold, end, [this] { return closeRequested_; });
  SetWaiting(hold, false);
  if (closeRequested_) EndForClose(hold);
}

std::uint64_t WindowBackend::Milliseconds() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count());
}

void WindowBackend::Bell() {
  {
    std::lock_guard hold(lock_);
    ++bellRequests_;
  }
  Wake();
}

void WindowBackend::ProgramEnding(int, EndReason reason) {
  {
    // Recordings are closed for every reason, and this lock is released before lock_ is taken
    // below.
    std::lock_guard hold(recordingLock_);
    if (recording_) EndRecording(true);
  }
  if (reason != EndReason::RunTimeError) return;
  // The message stays on the screen until a key or the close button.
  std::unique_lock hold(lock_);
  if (closeRequested_) return;
  keys_.Clear();
  showingEnd_ = true;
  // Read before SetWaiting releases the lock, so a press during that gap already counts, while
  // earlier presses do not.
  const std::uint64_t pressesBefore = keyPresses_;
  SetWaiting(hold, true);
  changed_.wait(hold, [&] { return keyPresses_ != pressesBefore || closeRequested_; });
  SetWaiting(hold, false);
}

}  // namespace platform::window

namespace platform::window {

// --- recordings: either thread ---

bool WindowBackend::StartRecording() {
  std::lock_guard hold(recordingLock_);
  if (video.mode.load() != VideoMode::Graphics) return false;
  recording_.emplace(Milliseconds());
  return true;
}

bool WindowBackend::Recording() {
  std::lock_guard hold(recordingLock_);
  return recording_.has_value();
}

void WindowBackend::StopRecording() {
  {
    std::lock_guard hold(recordingLock_);
    if (recording_) EndRecording(true);
  }
  Wake();
}

std::vector<PaletteRecording> WindowBackend::TakeFinishedRecordings() {
  std::lock_guard hold(recordingLock_);
  return std::exchange(finishedRecordings_, {});
}

// With recordingLock_ held.
void WindowBackend::EndRecording(bool stop) {
  if (stop) recording_->Stop(Milliseconds());
  finishedRecordings_.push_back(std::move(*recording_));
  // A moved-from optional still holds a value; without the reset Recording() would stay true.
  recording_.reset();
}

}  // namespace platform::window
