// Runs that never reach a key read or a screen write again: a picture from a FIFO whose writer
// never writes, from an endless device, a catalogue text from one, a snapshot or the exit
// snapshot into a FIFO that nobody reads or into a folder another program keeps locked. The
// first Ctrl-Break (SIGINT) waits for the program, as it should; a second one ends the run at
// once with 255, after the exit snapshot. How long the end took after the second is printed
// as a figure, not asserted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "stress_support.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct TrapCase {
  const char* name;
  // Makes the folder the program reads; returns a descriptor to keep open during the run, or -1.
  std::function<int(const fs::path& folder)> make;
  std::string keys;
  // Makes what stands in the snapshot folder.
  struct Shots {
    bool exitSnapshot = true;  // whether the exit snapshot is written
    int keep = -1;             // a descriptor to keep open during the run
  };
  std::function<Shots(const fs::path& shots)> makeShots = [](const fs::path&) { return Shots{}; };
};

// Nobody ever opens it to read.
bool FifoNobodyReads(const fs::path& path) { return mkfifo(path.c_str(), 0600) == 0; }

// Another program's lock on the snapshot folder, held for good.
TrapCase::Shots LockedByAnotherProgram(const fs::path& shots) {
  const int folder = open(shots.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0 && flock(folder, LOCK_EX) != 0) {
    close(folder);
    return {true, -1};
  }
  return {false, folder};
}

void PrintTo(const TrapCase& c, std::ostream* os) { *os << c.name; }

void CopyFromData(const fs::path& folder, const char* name) {
  fs::copy_file(fs::path(MORVETH_DATA_DIR) / name, folder / name);
}

const TrapCase kTrapCases[] = {
    {"PictureFromAFifoWhoseWriterNeverWrites",
     [](const fs::path& f) {
       CopyFromData(f, "MAN.TXT");
       if (mkfifo((f / "Man.qor").c_str(), 0600) != 0) return -1;
       return open((f / "Man.qor").c_str(), O_RDWR);  // a writer, idle for good
     },
     "<Enter>ma"},
    {"PictureFromAnEndlessDevice",
     [](const fs::path& f) {
       CopyFromData(f, "MAN.TXT");
       fs::create_symlink("/dev/zero", f / "Man.qor");
       return -1;
     },
     "<Enter>ma"},
    {"CatalogueTextFromAnEndlessDevice",
     [](const fs::path& f) {
       fs::create_symlink("/dev/zero", f / "MAN.TXT");
       return -1;
     },
     "<Enter>m"},
    {"JuliaPictureFromAnEndlessDevice",
     [](const fs::path& f) {
       CopyFromData(f, "JUL.TXT");
       fs::create_symlink("/dev/zero", f / "Jul0.qor");
       return -1;
     },
     "<Enter>ja"},
    // The wait is the program's own file writing: a snapshot, or the exit snapshot itself,
    // into a FIFO nobody reads.
    {"SnapshotIntoAFifoNobodyReads",
     [](const fs::path& f) {
       CopyFromData(f, "MAN.TXT");
       return -1;
     },
     "<Enter>m<snap p>x", [](const fs::path& shots) { return TrapCase::Shots{FifoNobodyReads(shots / "p.png")}; }},
    {"ExitSnapshotIntoAFifoNobodyReads",
     [](const fs::path& f) {
       CopyFromData(f, "MAN.TXT");
       return -1;
     },
     "<Enter>mxx", [](const fs::path& shots) { return TrapCase::Shots{!FifoNobodyReads(shots / "exit.png")}; }},
    {"ExitSnapshotOfATrappedRunIntoAFifoNobodyReads",
     [](const fs::path& f) {
       fs::create_symlink("/dev/zero", f / "MAN.TXT");
       return -1;
     },
     "<Enter>m", [](const fs::path& shots) { return TrapCase::Shots{!FifoNobodyReads(shots / "exit.png")}; }},
    // The wait is for another program's lock on the snapshot folder; the exit snapshot would
    // wait for it too.
    {"SnapshotFolderLockedByAnotherProgram",
     [](const fs::path& f) {
       CopyFromData(f, "MAN.TXT");
       return -1;
     },
     "<Enter>m<snap p>x", LockedByAnotherProgram},
};

class TrappedRun : public testing::TestWithParam<TrapCase> {};

TEST_P(TrappedRun, EndsAtTheSecondCtrlBreak) {
  const TrapCase& c = GetParam();
  test::TempDir folder, shots;
  const int keep = c.make(folder.path());
  const TrapCase::Shots made = c.makeShots(shots.path());
  bool aliveAfterTheFirst = false;
  int sent = 0;
  Clock::time_point second{};
  const auto run = stress::RunWatched(
      {"--headless", "--dir", folder.path().string(), "--keys", c.keys, "--snapshots", shots.path().string()},
      folder.path(), 60, [&](pid_t pid, double seconds) {
        if (sent == 0 && seconds >= 0.3 && stress::TakesSignal(pid, SIGINT)) {
          kill(pid, SIGINT);
          sent = 1;
        } else if (sent == 1 && seconds >= 0.8) {
          aliveAfterTheFirst = true;  // still running half a second after the first
          second = Clock::now();
          kill(pid, SIGINT);
          sent = 2;
        }
      });
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - second).count();
  if (keep >= 0) close(keep);
  if (made.keep >= 0) close(made.keep);
  ASSERT_FALSE(run.timedOut);
  EXPECT_TRUE(aliveAfterTheFirst) << "the run ended before the second Ctrl-Break: " << run.exitCode;
  EXPECT_EQ(run.exitCode, 255) << run.err;
  EXPECT_EQ(run.err, "");
  // An exit snapshot that would wait for ever is left out whole.
  if (made.exitSnapshot) {
    EXPECT_TRUE(fs::exists(shots / "exit.png"));
  }
  EXPECT_EQ(fs::exists(shots / "exit.state"), made.exitSnapshot);
  RecordProperty("end_ms", std::to_string(ms));
  std::printf("[ figure   ] ended %.1f ms after the second Ctrl-Break\n", ms);
}

INSTANTIATE_TEST_SUITE_P(Traps, TrappedRun, testing::ValuesIn(kTrapCases),
                         [](const testing::TestParamInfo<TrapCase>& info) { return std::string(info.param.name); });

}  // namespace
