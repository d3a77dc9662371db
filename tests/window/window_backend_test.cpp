// The window's backend without a window: the keyboard FIFO between two threads, the waits,
// Ctrl-Break, the close button and the last look after a run-time error.
#include "platform/backends/window/window_backend.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/runtime/runtime_error.h"

namespace {

using platform::EndReason;
using platform::window::WindowBackend;

// Takes the place of the window's event loop and counts the wakes. The count is atomic because
// wakes come from the program's thread as well as the test's.
struct Wakes {
  std::atomic<int> count{0};
  static void Wake(void* self) { static_cast<Wakes*>(self)->count.fetch_add(1); }
};

class WindowBackendTest : public testing::Test {
 protected:
  void SetUp() override { platform::InstallBackend(&backend); }
  // The thread is joined before the backend is taken away, because the program still uses it.
  // Destroying a thread that is still joinable would end the whole test process.
  void TearDown() override {
    if (program.joinable()) program.join();
    platform::InstallBackend(nullptr);
  }

  // Runs `body` as the program, on a thread of its own as in the window.
  void Start(const std::function<void()>& body) {
    // `body` is captured by copy, since Start returns while the thread may still be running it.
    // Finish passes on the exit code that ExitCode waits for.
    program = std::thread([this, body] { backend.Finish(platform::RunProgram(body)); });
  }
  void WaitUntilWaiting() {
    while (!backend.ProgramWaiting()) std::this_thread::yield();
  }
  // Waits at most 20 seconds, so a program that never ends fails the test instead of hanging it.
  int ExitCode() {
    int code = -1;
    EXPECT_TRUE(backend.WaitUntilFinished(std::chrono::seconds(20), code));
    return code;
  }

  Wakes wakes;
  // Declared after `wakes`, whose address it holds, so it is destroyed first.
  WindowBackend backend{&Wakes::Wake, &wakes};
  std::thread program;
};

constexpr int kManyKeys = 20000;
// Filled on the program's thread; the tests read it only after ExitCode has seen the run end.
std::vector<int> received;

void ReadManyKeys() {
  received.clear();
  for (int i = 0; i < kManyKeys; ++i) received.push_back(platform::TakeKeyCode());
}

TEST_F(WindowBackendTest, KeysFromAnotherThreadArriveAllAndInOrder) {
  Start(ReadManyKeys);
  for (int i = 0; i < kManyKeys; i += 2) {
    // Each code is its index modulo 256, so a lost, doubled or swapped code shows at its place in
    // the comparison below.
    const std::uint8_t pair[2] = {static_cast<std::uint8_t>(i % 256), static_cast<std::uint8_t>((i + 1) % 256)};
    backend.PushKeyCodes(pair, false);
  }
  EXPECT_EQ(ExitCode(), 0);
  ASSERT_EQ(received.size(), static_cast<std::size_t>(kManyKeys));
  for (int i = 0; i < kManyKeys; ++i) ASSERT_EQ(received[i], i % 256) << "code " << i;
}

TEST_F(WindowBackendTest, RepeatsStopQueueingWhenTheBufferIsFullButPressesDoNot) {
  const std::uint8_t key[1] = {'a'};
  // The 40 repeats are more than the buffer takes as repeats: kRepeatLimit of them stay and the
  // others are dropped. The 5 presses that follow are all kept.
  for (int i = 0; i < 40; ++i) backend.PushKeyCodes(key, true);
  for (int i = 0; i < 5; ++i) backend.PushKeyCodes(key, false);
  int waiting = 0;
  while (backend.BufferHasKeyCode()) {
    EXPECT_EQ(backend.TakeKeyCode(), 'a');
    ++waiting;
  }
  EXPECT_EQ(waiting, static_cast<int>(WindowBackend::kRepeatLimit) + 5);
}

void ReadOneKey() { received = {platform::TakeKeyCode()}; }

TEST_F(WindowBackendTest, CtrlBreakEndsAWaitingKeyReadAndLeavesACodeWaiting) {
  Start(ReadOneKey);
  WaitUntilWaiting();
  backend.PushBreak();
  // Ctrl-Break does not end the run by itself: the key read returns kBreakWhileWaiting, and the
  // program then finishes normally with 0.
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_EQ(received, (std::vector<int>{platform::kBreakWhileWaiting}));
  EXPECT_TRUE(backend.BreakPending());
  EXPECT_TRUE(backend.BufferHasKeyCode());
}

void PauseLong() { platform::Sleep(60000); }

// The pause of 60 seconds is longer than the 20 that ExitCode waits, so the test passes only if
// closing cuts the pause short.
TEST_F(WindowBackendTest, ClosingEndsAPauseWithExitCode255) {
  Start(PauseLong);
  WaitUntilWaiting();
  const std::uint8_t key[1] = {'x'};
  backend.PushKeyCodes(key, false);  // neither a key nor Ctrl-Break ends a pause
  backend.PushBreak();
  EXPECT_TRUE(backend.ProgramWaiting());
  backend.RequestClose();
  EXPECT_EQ(ExitCode(), 255);
}

TEST_F(WindowBackendTest, ClosingEndsAKeyReadWithExitCode255) {
  Start(ReadOneKey);
  WaitUntilWaiting();
  backend.RequestClose();
  EXPECT_EQ(ExitCode(), 255);
}

void PauseBriefly() { platform::Sleep(30); }

TEST_F(WindowBackendTest, APauseEndsByItselfAndTellsTheWindowBothWays) {
  const std::uint64_t before = backend.Milliseconds();
  Start(PauseBriefly);
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_GE(backend.Milliseconds() - before, 30u);
  program.join();                    // the end's wake comes just after the exit code is known
  EXPECT_GE(wakes.count.load(), 3);  // into the pause, out of it, and the end of the run
}

void FailToOpen() { platform::RunTimeError(platform::kFileNotFound); }

// The program counts as waiting while its message is shown, but not as finished. The key press
// releases it, and the exit code is the error's number.
TEST_F(WindowBackendTest, ARunTimeErrorStaysOnTheScreenUntilAKey) {
  Start(FailToOpen);
  WaitUntilWaiting();
  EXPECT_TRUE(backend.ShowingEnd());
  int code = 0;
  EXPECT_FALSE(backend.Finished(code));
  backend.NoteKeyPress();
  EXPECT_EQ(ExitCode(), platform::kFileNotFound);
}

// Closing gives 255 only while the program runs; after a run-time error its number is kept.
TEST_F(WindowBackendTest, ARunTimeErrorEndsAtTheCloseButtonWithItsNumber) {
  Start(FailToOpen);
  WaitUntilWaiting();
  backend.RequestClose();
  EXPECT_EQ(ExitCode(), platform::kFileNotFound);
}

// No program runs here, so the two wakes can only come from the bells, one for each.
TEST_F(WindowBackendTest, BellsAreCountedForTheWindow) {
  backend.Bell();
  backend.Bell();
  EXPECT_EQ(backend.BellRequests(), 2u);
  EXPECT_EQ(wakes.count.load(), 2);
}

}  // namespace
