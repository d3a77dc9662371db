// Signals to a headless run: SIGINT is Ctrl-Break (exit 255, "^C" at the cursor); SIGTERM and
// the other terminating signals end the process as they end any program, and leave no snapshot
// half written behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "stress_support.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// A session long enough to be signalled in the middle of it.
std::string LongKeys(const std::string& round, long rounds) {
  std::string keys = "<Enter>";
  for (long i = 0; i < rounds; ++i) keys += round;
  return keys + "x";
}

// Signals the process once it takes SIGINT (so it is past its start) and `delay` has passed.
std::function<void(pid_t, double)> SignalAfter(int signal, double delay) {
  auto sent = std::make_shared<bool>(false);
  return [=](pid_t pid, double seconds) {
    if (!*sent && seconds >= delay && stress::TakesSignal(pid, SIGINT)) {
      kill(pid, signal);
      *sent = true;
    }
  };
}

TEST(Signals, InterruptIsCtrlBreak) {
  test::TempDir dir;
  test::WriteFile(dir / "long.keys", LongKeys("mx", stress::Scaled(2000000, 200000)));
  const auto run = stress::RunWatched({"--headless", "--keys-file", (dir / "long.keys").string(), "--dir",
                                       MORVETH_DATA_DIR, "--snapshots", dir.path().string()},
                                      dir.path(), 300, SignalAfter(SIGINT, 0.05));
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_EQ(run.err, "");
  bool caret = false;
  for (const auto& row : test::SnapshotRows(dir.path(), "exit")) caret |= row.starts_with("^C");
  EXPECT_TRUE(caret) << "no ^C at the start of a row of the last screen";
}

// A key script read from a FIFO whose writer is slow: Ctrl-Break gives up the run, with 255
// and without a word, as it does once the run has started.
TEST(Signals, InterruptWhileTheKeyScriptIsReadIsCtrlBreak) {
  test::TempDir dir;
  ASSERT_EQ(mkfifo((dir / "keys").c_str(), 0600), 0);
  const int writer = open((dir / "keys").c_str(), O_RDWR);  // there, and never writing
  ASSERT_GE(writer, 0);
  bool sent = false;
  const auto run = stress::RunWatched({"--headless", "--keys-file", (dir / "keys").string(), "--dir", MORVETH_DATA_DIR,
                                       "--snapshots", dir.path().string()},
                                      dir.path(), 60, [&](pid_t pid, double seconds) {
                                        if (!sent && seconds >= 0.2 && stress::CatchesSignal(pid, SIGINT)) {
                                          kill(pid, SIGINT);
                                          sent = true;
                                        }
                                      });
  close(writer);
  ASSERT_TRUE(sent);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_EQ(run.err, "");
}

// A break that comes while the last snapshots of a script are written still counts.
TEST(Signals, InterruptDuringTheLastSnapshotsIsCtrlBreak) {
  test::TempDir dir;
  const fs::path shots = dir / "shots";
  std::string keys = "<Enter>";
  for (long i = 0; i < stress::Scaled(3000, 1000); ++i) keys += "<snap t" + std::to_string(i) + ">";
  test::WriteFile(dir / "snaps.keys", keys);
  bool sent = false;
  const auto run = stress::RunWatched({"--headless", "--keys-file", (dir / "snaps.keys").string(), "--dir",
                                       MORVETH_DATA_DIR, "--snapshots", shots.string()},
                                      dir.path(), 300, [&](pid_t pid, double) {
                                        if (!sent && fs::exists(shots / "t20.png")) {
                                          kill(pid, SIGINT);
                                          sent = true;
                                        }
                                      });
  ASSERT_TRUE(sent) << "the snapshots were over before the signal";
  EXPECT_EQ(run.exitCode, 255) << run.err;
  bool caret = false;
  for (const auto& row : test::SnapshotRows(shots, "exit")) caret |= row.starts_with("^C");
  EXPECT_TRUE(caret) << "no ^C at the start of a row of the last screen";
}

// Every signal that ends the process waits for a snapshot being written (SIGPIPE and SIGXFSZ
// are ignored: a failed write says why).
class TerminatingSignal : public testing::TestWithParam<int> {};

TEST_P(TerminatingSignal, LeavesNoHalfWrittenSnapshot) {
  const int signal = GetParam();
  // Snapshots all the time, so that the signal often comes while one is being written.
  const long rounds = stress::Scaled(20000, 2000);
  for (int attempt = 0; attempt < 12; ++attempt) {
    test::TempDir dir;
    const fs::path shots = dir / "shots";
    test::WriteFile(dir / "long.keys", LongKeys("m<snap s>x<snap t>", rounds));
    const auto run = stress::RunWatched({"--headless", "--keys-file", (dir / "long.keys").string(), "--dir",
                                         MORVETH_DATA_DIR, "--snapshots", shots.string()},
                                        dir.path(), 300, SignalAfter(signal, 0.05 + 0.013 * attempt));
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.signal, signal) << "exit code " << run.exitCode;
    for (const auto& entry : fs::directory_iterator(shots)) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "s.png" || name == "s.state" || name == "s.txt" || name == "s.attr" || name == "t.png" ||
                  name == "t.state" || name == "t.txt" || name == "t.attr")
          << "left behind: " << name << " (attempt " << attempt << ")";
    }
    // Whatever snapshot is there is whole.
    for (const char* stem : {"s", "t"}) {
      if (!fs::exists(shots / (std::string(stem) + ".attr"))) continue;
      EXPECT_EQ(fs::file_size(shots / (std::string(stem) + ".attr")), 2000u) << stem << ", attempt " << attempt;
      EXPECT_EQ(test::SnapshotRows(shots, stem).size(), 25u) << stem << ", attempt " << attempt;
      EXPECT_TRUE(fs::exists(shots / (std::string(stem) + ".png"))) << stem << ", attempt " << attempt;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminatingSignal, testing::Values(SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM),
                         [](const testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
