// Every file written whole or not at all, whatever stands at its name: each kind of target with
// its outcome, and a set of files on a disk too small for it. Device nodes and full disks are
// made on a tmpfs of the test's own (as root; skipped otherwise).
#include "platform/host/file_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using platform::AtALink;

// Differs from the "old" the cases put down first in both length and content, so reading a target
// back shows which of the two it holds.
const std::string kNew(5000, 'n');

// A folder to write in: a plain temporary one, or a tmpfs of its own.
class Scratch {
 public:
  // A null size tries no mount and leaves the plain folder in use. When a wanted mount yields
  // nothing, path() still answers with the plain folder, so usable() has to be asked before
  // anything is written.
  explicit Scratch(const char* tmpfsSize) {
    if (tmpfsSize) tmpfs_ = test::ScratchTmpfs::Mount(tmpfsSize, why_);
  }
  // The argument says whether the case asked for a tmpfs; the answer is false only when it did and
  // there is none.
  bool usable(bool tmpfs) const { return !tmpfs || tmpfs_ != nullptr; }
  const std::string& why() const { return why_; }
  fs::path path() const { return tmpfs_ ? tmpfs_->path() : plain_.path(); }
  fs::path operator/(std::string_view name) const { return path() / name; }

 private:
  test::TempDir plain_;
  std::unique_ptr<test::ScratchTmpfs> tmpfs_;
  std::string why_;
};

// Uses lstat, so a symbolic link counts as a link and not as what it names. A failed call, as on a
// missing name, gives 0, which equals none of the S_IF kinds.
mode_t Kind(const fs::path& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

// One row of the table. HasItsOutcome calls make, writes "out", then compares error and listing
// and calls check; check runs after an expected failure too, to show that what stood there is
// still there.
struct OutputCase {
  const char* name;
  const char* tmpfsSize;  // a tmpfs of this size, for device nodes and full disks; nullptr: none
  AtALink links;
  std::function<bool(const Scratch&)> make;  // what stands at "out" before; false: cannot be made
  // Matched as a part of the message, because the scratch folder's path, different on each run,
  // comes before it.
  std::string error;                         // in the message; empty: written
  std::vector<std::string> listing;          // the folder afterwards: no temporary file in it
  std::function<void(const Scratch&)> check;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name where it would
// otherwise dump the struct's bytes.
void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

// An empty folder is the wanted start here, so it reports success; false would skip the case.
bool Nothing(const Scratch&) { return true; }
bool OldFile(const Scratch& s) {
  test::WriteFile(s / "out", "old");
  return true;
}

const std::vector<OutputCase> kOutputCases = {
    {"NewFile",
     nullptr,
     AtALink::WriteTheTarget,
     Nothing,
     "",
     {"out"},
     [](const Scratch& s) { EXPECT_EQ(test::ReadFile(s / "out"), kNew); }},
    {"ReplacesAFileKeepingItsPermissions",
     nullptr,
     AtALink::WriteTheTarget,
     [](const Scratch& s) {
       OldFile(s);
       // Set after the file is written, so the umask has no say in it. 0640 is neither 0600, which
       // mkstemp gives, nor 0644, the usual result under umask 022, so a new file's default mode
       // would not pass.
       return chmod((s / "out").c_str(), 0640) == 0;
     },
     "",
     {"out"},
     [](const Scratch& s) {
       EXPECT_EQ(test::ReadFile(s / "out"), kNew);
       struct stat info {};
       ASSERT_EQ(stat((s / "out").c_str(), &info), 0);
       // The mask drops the file type: a regular file's 0100640 becomes 0640, while set-user-ID,
       // set-group-ID and sticky bits would still show.
       EXPECT_EQ(info.st_mode & 07777, 0640u);
     }},
    {"WritesTheFileALinkNames",
     nullptr,
     AtALink::WriteTheTarget,
     [](const Scratch& s) {
       test::WriteFile(s / "target", "old");
       fs::create_symlink("target", s / "out");
       return true;
     },
     "",
     {"out", "target"},
     [](const Scratch& s) {
       // The link itself has to survive; putting a new file in its place would leave a regular
       // file here and "old" in the target.
       EXPECT_EQ(Kind(s / "out"), static_cast<mode_t>(S_IFLNK));
       EXPECT_EQ(test::ReadFile(s / "target"), kNew);
     }},
    {"MakesTheFileADanglingLinkNames",
     nullptr,
     AtALink::WriteTheTarget,
     [](const Scratch& s) {
       fs::create_symlink("target", s / "out");
       return true;
     },
     "",
     {"out", "target"},
     [](const Scratch& s) { EXPECT_EQ(test::ReadFile(s / "target"), kNew); }},
    {"ReplacesALinkItDidNotMake",
     nullptr,
     AtALink::ReplaceTheLink,
     [](const Scratch& s) {
       test::WriteFile(s / "target", "old");
       fs::create_symlink("target", s / "out");
       return true;
     },
     "",
     {"out", "target"},
     [](const Scratch& s) {
       EXPECT_EQ(Kind(s / "out"), static_cast<mode_t>(S_IFREG));
       EXPECT_EQ(test::ReadFile(s / "out"), kNew);
       // Writing through the link would have changed this file, so its old content shows that only
       // the name "out" was replaced.
       EXPECT_EQ(test::ReadFile(s / "target"), "old");
     }},
    {"WritesIntoAFifo",
     nullptr,
     AtALink::WriteTheTarget,
     [](const Scratch& s) { return mkfifo((s / "out").c_str(), 0600) == 0; },
     "",
     {"out"},
     [](const Scratch& s) { EXPECT_EQ(Kind(s / "out"), static_cast<mode_t>(S_IFIFO)); }},
    {"WritesIntoACharacterDevice",
     "64k",
     AtALink::WriteTheTarget,
     [](const Scratch& s) { return test::MakeDeviceNode(s / "out", 1, 3); },
     "",
     {"out"},
     [](const Scratch& s) { EXPECT_EQ(Kind(s / "out"), static_cast<mode_t>(S_IFCHR)); }},
    {"AFullDeviceSaysSo",
     "64k",
     AtALink::WriteTheTarget,
     [](const Scratch& s) { return test::MakeDeviceNode(s / "out", 1, 7); },
     "out: No space left on device",
     {"out"},
     [](const Scratch& s) { EXPECT_EQ(Kind(s / "out"), static_cast<mode_t>(S_IFCHR)); }},
    {"RefusesAFolder",
     nullptr,
     AtALink::WriteTheTarget,
     [](const Scratch& s) { return fs::create_directory(s / "out"); },
     "out: Is a directory",
     {"out"},
     [](const Scratch& s) { EXPECT_TRUE(fs::is_empty(s / "out")); }},
    {"RefusesABlockDevice",
     "64k",
     AtALink::WriteTheTarget,
     [](const Scratch& s) { return test::MakeDeviceNode(s / "out", 60, 0, true); },
     "out: not a regular file, FIFO or character device",
     {"out"},
     [](const Scratch& s) { EXPECT_EQ(Kind(s / "out"), static_cast<mode_t>(S_IFBLK)); }},
    {"AFullDiskLeavesTheOldFile",
     "16k",
     AtALink::WriteTheTarget,
     [](const Scratch& s) {
       OldFile(s);
       // With 4 KiB pages the filler takes three and the old file one: 12k + 4k = 16k, the whole
       // tmpfs, so no page is left for a new file.
       test::WriteFile(s / "filler", std::string(12 << 10, 'f'));
       return true;
     },
     "out: No space left on device",
     {"filler", "out"},
     [](const Scratch& s) { EXPECT_EQ(test::ReadFile(s / "out"), "old"); }},
};

class OutputTarget : public testing::TestWithParam<OutputCase> {};

// Sets up the name, writes it, then compares the message, the folder and the target in turn. A
// case whose surroundings cannot be made, such as a device node without the rights for it, is
// skipped and not failed.
TEST_P(OutputTarget, HasItsOutcome) {
  const OutputCase& c = GetParam();
  Scratch scratch(c.tmpfsSize);
  if (!scratch.usable(c.tmpfsSize != nullptr)) GTEST_SKIP() << scratch.why();
  if (!c.make(scratch)) GTEST_SKIP() << "cannot make what stands at the name";
  // Big enough that a 16k disk cannot take it.
  const std::string bytes = c.name == std::string("AFullDiskLeavesTheOldFile") ? std::string(64 << 10, 'n') : kNew;
  // Declared before the thread and outside its lambda, which fills it by reference, so it lives
  // until the join.
  std::string read;
  std::thread reader;
  // Opening one end of a FIFO normally waits for the other, so the reading end needs a thread of
  // its own, started before the write.
  if (Kind(scratch / "out") == S_IFIFO) reader = std::thread([&] { read = test::ReadFile(scratch / "out"); });
  std::string error;
  try {
    platform::WriteWholeFile(scratch / "out", bytes, c.links);
  } catch (const platform::FileOutputError& e) {
    error = e.what();
  }
  if (reader.joinable()) {
    if (!error.empty()) close(open((scratch / "out").c_str(), O_WRONLY | O_NONBLOCK));  // the reader waits for one
    // The join comes before the comparison, since until then the thread may still be changing the
    // string.
    reader.join();
    EXPECT_EQ(read, kNew);
  }
  if (c.error.empty()) {
    // Compared with an empty string and not tested with empty(), so that an unexpected error's
    // text is printed.
    EXPECT_EQ(error, "");
  } else {
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_TRUE(error.starts_with("cannot write ")) << error;
  }
  // The exact listing also catches a temporary file left behind, after a success as well as after
  // a failure.
  EXPECT_EQ(test::Listing(scratch.path()), c.listing);
  c.check(scratch);
}

// The case names become parts of the test names, so they must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Targets, OutputTarget, testing::ValuesIn(kOutputCases),
                         [](const testing::TestParamInfo<OutputCase>& info) { return std::string(info.param.name); });

TEST(FileOutput, AMissingFolderIsNamedOnOneLine) {
  test::TempDir dir;
  try {
    platform::WriteWholeFile(dir / "no\nsuch" / "out", "x");
    // Without this a write that wrongly succeeded would pass the test, as the checks stand in the
    // handler.
    FAIL() << "written";
  } catch (const platform::FileOutputError& e) {
    const std::string message = e.what();
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    // The line feed in the folder's name has to come out as the four characters \x0a, which keeps
    // the message on one line.
    EXPECT_NE(message.find("no\\x0asuch/out: No such file or directory"), std::string::npos) << message;
  }
  EXPECT_TRUE(test::Listing(dir.path()).empty());
}

// A set is one unit: when its last file does not fit, none of its files changes.
TEST(FileOutput, ASetThatDoesNotFitChangesNothing) {
  std::string why;
  const auto disk = test::ScratchTmpfs::Mount("32k", why);
  if (!disk) GTEST_SKIP() << why;
  test::WriteFile(*disk / "a", "old a");
  test::WriteFile(*disk / "b", "old b");
  platform::FileSet set;
  // This file would fit by itself, so a set that put files in place one by one would already have
  // changed it when "b" fails.
  set.Add(*disk / "a", "new a");
  // 64 KiB exceeds the whole 32k disk, so this fails however little the other files take.
  set.Add(*disk / "b", std::string(64 << 10, 'b'));
  set.RemoveStale(*disk / "a.stale");
  // Made after its name was given to the set. It has to outlive the failed Commit, as stale names
  // go only after success.
  test::WriteFile(*disk / "a.stale", "stale");
  EXPECT_THROW(set.Commit(), platform::FileOutputError);
  EXPECT_EQ(test::ReadFile(*disk / "a"), "old a");
  EXPECT_EQ(test::ReadFile(*disk / "b"), "old b");
  EXPECT_EQ(test::Listing(disk->path()), (std::vector<std::string>{"a", "a.stale", "b"}));
}

// Once in place, the stale names go: a file, a link (not what it names); a folder stays.
TEST(FileOutput, StaleNamesGoOnceTheSetIsInPlace) {
  test::TempDir dir;
  test::WriteFile(dir / "outside", "keep");
  test::WriteFile(dir / "p.vga", "old");
  fs::create_symlink("outside", dir / "p.dac");
  fs::create_directory(dir / "p.attr");
  platform::FileSet set(AtALink::ReplaceTheLink);
  set.Add(dir / "p.txt", "new");
  // "p.missing" was never made: a stale name that is not there must not make Commit throw.
  for (const char* stale : {"p.vga", "p.dac", "p.attr", "p.missing"}) set.RemoveStale(dir / stale);
  set.Commit();
  EXPECT_EQ(test::Listing(dir.path()), (std::vector<std::string>{"outside", "p.attr", "p.txt"}));
  EXPECT_EQ(test::ReadFile(dir / "outside"), "keep");
}

// A name is claimed only when no file has it, by either way the system offers; the loser keeps
// its temporary file and the name keeps its file.
class ClaimingAName : public testing::TestWithParam<bool> {};

TEST_P(ClaimingAName, NeverReplacesAFile) {
  const bool byLinking = GetParam();
  test::TempDir dir;
  test::WriteFile(dir / "taken", "theirs");
  fs::create_symlink("nowhere", dir / "dangling");
  test::WriteFile(dir / "mine", "mine");
  EXPECT_FALSE(platform::detail::ClaimName(dir / "mine", dir / "taken", byLinking));
  EXPECT_FALSE(platform::detail::ClaimName(dir / "mine", dir / "dangling", byLinking));
  EXPECT_EQ(test::ReadFile(dir / "taken"), "theirs");
  EXPECT_EQ(Kind(dir / "dangling"), static_cast<mode_t>(S_IFLNK));
  EXPECT_TRUE(platform::detail::ClaimName(dir / "mine", dir / "free", byLinking));
  EXPECT_EQ(test::ReadFile(dir / "free"), "mine");
  EXPECT_EQ(test::Listing(dir.path()), (std::vector<std::string>{"dangling", "free", "taken"}));
}

INSTANTIATE_TEST_SUITE_P(Ways, ClaimingAName, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ByLinking" : "ByRenaming");
                         });

// Thirty processes saving under the same names at once, forty times: every file is kept, each
// under a name of its own.
TEST(FileOutput, NamesClaimedAtOnceAreAllKept) {
  constexpr int kWriters = 30, kRounds = 40;
  test::TempDir dir;
  const auto nameFor = [](int n) { return "shot-" + std::to_string(n) + ".png"; };
  for (int round = 0; round < kRounds; ++round) {
    const fs::path folder = dir / std::to_string(round);
    fs::create_directory(folder);
    std::vector<pid_t> writers;
    for (int i = 0; i < kWriters; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        try {
          platform::WriteUnderNewName(folder, nameFor, "writer " + std::to_string(i));
        } catch (...) {
          _exit(1);
        }
        _exit(0);
      }
      writers.push_back(pid);
    }
    for (const pid_t pid : writers) {
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    std::vector<std::string> names, contents;
    for (int n = 1; n <= kWriters; ++n) {
      names.push_back(nameFor(n));
      contents.push_back(test::ReadFile(folder / nameFor(n)));
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(test::Listing(folder), names) << "round " << round;
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(std::unique(contents.begin(), contents.end()), contents.end()) << "round " << round;
  }
}

// A run removes the temporary files of writers that are gone, and only those: not a live
// writer's, not a fresh one, not anything else that looks like one.
TEST(FileOutput, StaleTemporariesOfDeadWritersGo) {
  test::TempDir dir;
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
  const std::string deadId = std::to_string(dead), liveId = std::to_string(getpid());
  const auto old = [&](const std::string& name) {
    test::WriteFile(dir / name, "half");
    const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
    utimensat(AT_FDCWD, (dir / name).c_str(), times, 0);
  };
  old(".p.png." + deadId + ".abcd1234.part");
  old(".exit.state." + deadId + ".x9y8z7w6.part");
  old(".p.png." + liveId + ".abcd1234.part");                                      // its writer runs
  test::WriteFile(dir / (".p.vga." + deadId + ".abcd1234.part"), "just written");  // perhaps another namespace's
  old("p.png." + deadId + ".abcd1234.part");                                       // not a temporary name
  old(".p.png.abcd1234.part");                                                     // no process id
  fs::create_symlink("elsewhere", dir / (".p.dac." + deadId + ".abcd1234.part"));
  platform::RemoveStaleTemporaries(dir.path());
  EXPECT_EQ(test::Listing(dir.path()),
            (std::vector<std::string>{".p.dac." + deadId + ".abcd1234.part", ".p.png." + liveId + ".abcd1234.part",
                                      ".p.png.abcd1234.part", ".p.vga." + deadId + ".abcd1234.part",
                                      "p.png." + deadId + ".abcd1234.part"}));
}

// The FIFOs of a set are written one after another, so a reader may read them in turn.
TEST(FileOutput, FifosOfASetCanBeReadOneAfterAnother) {
  test::TempDir dir;
  ASSERT_EQ(mkfifo((dir / "a").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((dir / "b").c_str(), 0600), 0);
  std::string a, b;
  std::thread reader([&] {
    a = test::ReadFile(dir / "a");
    b = test::ReadFile(dir / "b");
  });
  platform::FileSet set;
  set.Add(dir / "a", "first");
  set.Add(dir / "b", "second");
  set.Add(dir / "c", "third");
  set.Commit();
  reader.join();
  EXPECT_EQ(a, "first");
  EXPECT_EQ(b, "second");
  EXPECT_EQ(test::ReadFile(dir / "c"), "third");
}

// Once waits are abandoned, a FIFO without a reader is given up at once, and so is the set.
// In a process of its own: abandoning cannot be taken back.
TEST(FileOutput, AnAbandonedWaitForAReaderGivesUpTheSet) {
  test::TempDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  const pid_t child = fork();
  if (child == 0) {
    std::thread later([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      platform::AbandonWaits();
    });
    platform::FileSet set;
    set.Add(dir / "fifo", "x");
    set.Add(dir / "file", "y");
    int code = 1;
    try {
      set.Commit();
    } catch (const platform::WaitAbandoned&) {
      code = 0;
    } catch (...) {
      code = 2;
    }
    later.join();
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(test::Listing(dir.path()), std::vector<std::string>{"fifo"});
}

}  // namespace
