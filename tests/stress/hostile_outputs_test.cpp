// Whatever stands where a file is to be written, every writer (morveth's snapshots, qortool png,
// mandelbrot, julia and catalogue) has the same defined outcome: a file or a link to one is
// replaced whole, a FIFO or a device is written into, a folder is refused with one line and the
// writer's "cannot write" code, a full disk leaves what was there; never a temporary file.
// Device nodes and full disks are on a tmpfs of the test's own (as root; skipped otherwise).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "stress_support.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Where the writer writes: `name` in `folder`.
struct Writer {
  const char* label;
  std::string binary;
  int cannotWrite;
  std::string name;
  std::function<std::vector<std::string>(const fs::path& folder, const std::string& output)> arguments;
  std::vector<std::string> alsoWritten;  // in the folder besides `name`
  bool looksRight(const std::string& bytes) const {
    if (name.ends_with(".png")) return bytes.starts_with("\x89PNG\r\n\x1a\n");
    if (name.ends_with(".gif")) return bytes.starts_with("GIF89a") && bytes.ends_with(";");
    return !bytes.empty() && (name == "MAN.TXT" || (bytes[0] >= '0' && bytes[0] <= '9'));
  }
};

void PrintTo(const Writer& w, std::ostream* os) { *os << w.label; }

std::vector<std::string> StandardSet() {
  std::vector<std::string> names;
  for (const auto& name : test::Listing(MORVETH_DATA_DIR)) {
    if (name.ends_with(".qor") || name.ends_with(".TXT")) names.push_back(name);
  }
  return names;
}

std::vector<Writer> Writers() {
  std::vector<Writer> writers = {
      {"MorvethSnapshot",
       MORVETH_BINARY,
       74,
       "exit.png",
       [](const fs::path& folder, const std::string&) {
         return std::vector<std::string>{"--headless", "--dir",       MORVETH_DATA_DIR, "--keys",
                                         "<Enter>x",   "--snapshots", folder.string()};
       },
       {"exit.attr", "exit.state", "exit.txt"}},
      {"MorvethGif",
       MORVETH_BINARY,
       74,
       "turn.gif",
       [](const fs::path& folder, const std::string&) {
         return std::vector<std::string>{
             "--headless",  "--dir",        MORVETH_DATA_DIR, "--keys", "<Enter>ma<gif turn>s<wait 500><gif>xxx",
             "--snapshots", folder.string()};
       },
       {"exit.attr", "exit.png", "exit.state", "exit.txt"}},
      {"QortoolPng",
       QORTOOL_BINARY,
       73,
       "out.png",
       [](const fs::path&, const std::string& output) {
         return std::vector<std::string>{"png", std::string(MORVETH_DATA_DIR) + "/Man.qor", "--full", "-o", output};
       },
       {}},
      {"QortoolMandelbrot",
       QORTOOL_BINARY,
       73,
       "out.qor",
       [](const fs::path&, const std::string& output) {
         return std::vector<std::string>{"mandelbrot",   "--centre", "-0.5,0", "--width", "3",
                                         "--iterations", "30",       "-o",     output};
       },
       {}},
      {"QortoolJulia",
       QORTOOL_BINARY,
       73,
       "out.qor",
       [](const fs::path&, const std::string& output) {
         return std::vector<std::string>{"julia", "--c=-1,0", "--width", "3.6", "--iterations", "30", "-o", output};
       },
       {}},
      {"QortoolCatalogue",
       QORTOOL_BINARY,
       73,
       "MAN.TXT",
       [](const fs::path& folder, const std::string&) {
         return std::vector<std::string>{"catalogue", folder.string(), "--threads", "2"};
       },
       {}},
  };
  for (const auto& name : StandardSet()) {
    if (name != "MAN.TXT") writers.back().alsoWritten.push_back(name);
  }
  return writers;
}

enum class Target { File, LinkToAFile, Fifo, Device, FullDevice, Folder, FullDisk, StandardOutput };

const char* TargetName(Target t) {
  constexpr const char* kNames[] = {"File",       "LinkToAFile", "Fifo",     "Device",
                                    "FullDevice", "Folder",      "FullDisk", "StandardOutput"};
  return kNames[static_cast<int>(t)];
}

mode_t Kind(const fs::path& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

class HostileOutput : public testing::TestWithParam<std::tuple<Writer, Target>> {};

TEST_P(HostileOutput, HasItsDefinedOutcome) {
  const auto& [writer, target] = GetParam();
  const bool needsTmpfs = target == Target::Device || target == Target::FullDevice || target == Target::FullDisk;
  const bool toStandardOutput = target == Target::StandardOutput;
  test::TempDir plain;
  std::unique_ptr<test::ScratchTmpfs> tmpfs;
  std::string why;
  if (needsTmpfs) {
    tmpfs = test::ScratchTmpfs::Mount(target == Target::FullDisk ? "16k" : "4m", why);
    if (!tmpfs) GTEST_SKIP() << why;
  }
  const fs::path folder = tmpfs ? tmpfs->path() : plain.path();
  const fs::path out = folder / writer.name;

  std::vector<std::string> before;  // what stands in the folder
  switch (target) {
    case Target::File: test::WriteFile(out, "old"); break;
    case Target::LinkToAFile:
      test::WriteFile(folder / "target", "old");
      fs::create_symlink("target", out);
      before.push_back("target");
      break;
    case Target::Fifo: ASSERT_EQ(mkfifo(out.c_str(), 0600), 0); break;
    case Target::Device: ASSERT_TRUE(test::MakeDeviceNode(out, 1, 3)); break;
    case Target::FullDevice: ASSERT_TRUE(test::MakeDeviceNode(out, 1, 7)); break;
    case Target::Folder: fs::create_directory(out); break;
    case Target::FullDisk:
      test::WriteFile(out, "old");
      test::WriteFile(folder / "filler", std::string(12 << 10, 'f'));
      before.push_back("filler");
      break;
    case Target::StandardOutput: break;
  }
  if (!toStandardOutput) before.push_back(writer.name);

  std::string fromFifo;
  std::thread reader;
  if (target == Target::Fifo) reader = std::thread([&] { fromFifo = test::ReadFile(out); });
  const auto run =
      test::RunProcess(writer.binary, writer.arguments(folder, toStandardOutput ? "-" : out.string()), folder);
  if (reader.joinable()) {
    close(open(out.c_str(), O_WRONLY | O_NONBLOCK));  // the reader waits for a writer that may never come
    reader.join();
  }

  const bool refused = target == Target::FullDevice || target == Target::Folder || target == Target::FullDisk;
  std::vector<std::string> expected = before;
  if (refused) {
    EXPECT_EQ(run.exitCode, writer.cannotWrite) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    const char* reason = target == Target::Folder ? "Is a directory" : "No space left on device";
    EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
  } else {
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    expected.insert(expected.end(), writer.alsoWritten.begin(), writer.alsoWritten.end());
  }
  std::sort(expected.begin(), expected.end());
  expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
  EXPECT_EQ(test::Listing(folder), expected) << "no temporary file, nothing half written";

  const bool snapshot = writer.binary == MORVETH_BINARY;
  switch (target) {
    case Target::File: EXPECT_TRUE(writer.looksRight(test::ReadFile(out))); break;
    case Target::LinkToAFile:
      // A name the user gives is written through; a name the program makes up is replaced.
      EXPECT_EQ(Kind(out), static_cast<mode_t>(snapshot ? S_IFREG : S_IFLNK));
      EXPECT_TRUE(writer.looksRight(test::ReadFile(snapshot ? out : folder / "target")));
      if (snapshot) {
        EXPECT_EQ(test::ReadFile(folder / "target"), "old");
      }
      break;
    case Target::Fifo:
      EXPECT_EQ(Kind(out), static_cast<mode_t>(S_IFIFO));
      EXPECT_TRUE(writer.looksRight(fromFifo));
      break;
    case Target::Device:
    case Target::FullDevice: EXPECT_EQ(Kind(out), static_cast<mode_t>(S_IFCHR)); break;
    case Target::Folder: EXPECT_TRUE(fs::is_empty(out)); break;
    case Target::FullDisk: EXPECT_EQ(test::ReadFile(out), "old"); break;
    case Target::StandardOutput: EXPECT_TRUE(writer.looksRight(run.out)); break;
  }
}

// Every writer into every target; standard output for the writers of one file (-o -).
std::vector<std::tuple<Writer, Target>> WritersAndTargets() {
  std::vector<std::tuple<Writer, Target>> cases;
  for (const Writer& writer : Writers()) {
    for (const Target target : {Target::File, Target::LinkToAFile, Target::Fifo, Target::Device, Target::FullDevice,
                                Target::Folder, Target::FullDisk, Target::StandardOutput}) {
      const bool oneFile = writer.binary == QORTOOL_BINARY && writer.name != "MAN.TXT";
      if (target != Target::StandardOutput || oneFile) cases.emplace_back(writer, target);
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(WritersAndTargets, HostileOutput, testing::ValuesIn(WritersAndTargets()),
                         [](const testing::TestParamInfo<std::tuple<Writer, Target>>& info) {
                           return std::string(std::get<0>(info.param).label) + "Into" +
                                  TargetName(std::get<1>(info.param));
                         });

// A snapshot's files are one unit of its name: a snapshot in the other mode leaves none of the
// first one's files behind.
TEST(SnapshotFiles, ReplaceEveryFileOfTheirName) {
  test::TempDir dir;
  const auto run = test::RunMorveth({"--headless", "--dir", MORVETH_DATA_DIR, "--keys", "<Enter>ma<snap p>xx<snap p>x",
                                     "--snapshots", dir.path().string()},
                                    dir.path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(test::Listing(dir.path()), (std::vector<std::string>{"exit.attr", "exit.png", "exit.state", "exit.txt",
                                                                 "p.attr", "p.png", "p.state", "p.txt"}));
  const auto again = test::RunMorveth(
      {"--headless", "--dir", MORVETH_DATA_DIR, "--keys", "<Enter>ma<snap p>xxx", "--snapshots", dir.path().string()},
      dir.path());
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(test::Listing(dir.path()), (std::vector<std::string>{"exit.attr", "exit.png", "exit.state", "exit.txt",
                                                                 "p.dac", "p.png", "p.state", "p.vga"}));
}

// On a disk that takes part of a snapshot (its PNG, or part of its video memory), none of it
// is left, and the one line says why.
class SnapshotOnASmallDisk : public testing::TestWithParam<const char*> {};

TEST_P(SnapshotOnASmallDisk, LeavesNoneOfIt) {
  std::string why;
  const auto disk = test::ScratchTmpfs::Mount(GetParam(), why);
  if (!disk) GTEST_SKIP() << why;
  const auto run = test::RunMorveth(
      {"--headless", "--dir", MORVETH_DATA_DIR, "--keys", "<Enter>ma<snap p>xxx", "--snapshots", disk->path().string()},
      disk->path());
  EXPECT_EQ(run.exitCode, 74);
  // Which of its files the disk refuses depends on its size.
  EXPECT_TRUE(run.err.starts_with("morveth: cannot write " + (disk->path() / "p.").string())) << run.err;
  EXPECT_TRUE(run.err.ends_with(": No space left on device\n")) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(test::Listing(disk->path()), std::vector<std::string>{});
}

// A GIF that a read-only folder refuses: one line that says so, nothing written, the run's
// "cannot write" code. As root, whom no permission stops, the folder is a read-only tmpfs.
TEST(GifIntoAReadOnlyFolder, IsRefusedWithOneLine) {
  std::unique_ptr<test::ScratchTmpfs> tmpfs;
  test::TempDir plain;
  fs::path folder = plain.path();
  if (geteuid() == 0) {
    std::string why;
    tmpfs = test::ScratchTmpfs::Mount("1m", why);
    if (!tmpfs) GTEST_SKIP() << why;
    folder = tmpfs->path();
    if (mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      GTEST_SKIP() << "cannot make the tmpfs read-only: " << std::strerror(errno);
    }
  } else {
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  }
  const auto run = test::RunMorveth({"--headless", "--dir", MORVETH_DATA_DIR, "--keys",
                                     "<Enter>ma<gif turn>s<wait 500><gif>xxx", "--snapshots", folder.string()},
                                    plain.path());
  EXPECT_EQ(run.exitCode, 74);
  EXPECT_TRUE(run.err.starts_with("morveth: cannot write " + (folder / "turn.gif").string())) << run.err;
  EXPECT_NE(run.err.find(geteuid() == 0 ? "Read-only file system" : "Permission denied"), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(test::Listing(folder), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Sizes, SnapshotOnASmallDisk, testing::Values("4k", "12k", "20k", "64k"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// A FIFO at a snapshot's name is written into, but never what is put in the place of a second
// one while the run waits for the first: the run opens the first (whose reader, the test, does
// not read until then and takes 4 KiB at most, less than the picture's PNG), and only then is
// the second replaced by a link to a file of someone else's, or by a hard link to it. That file
// is never written; the snapshot is refused with one line and 74.
enum class Swap { ForALink, ForAHardLink };

class SecondFifoSwapped : public testing::TestWithParam<Swap> {};

// Whether `pid` has `path` open (from /proc).
bool HasOpen(pid_t pid, const fs::path& path) {
  std::error_code error;
  for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", error), end; !error && it != end;
       it.increment(error)) {
    std::error_code unreadable;
    if (fs::read_symlink(it->path(), unreadable) == path) return true;
  }
  return false;
}

TEST_P(SecondFifoSwapped, NeverWritesWhatTookItsPlace) {
  if (!fs::exists("/proc/self/fd")) GTEST_SKIP() << "no /proc to see the run open the first FIFO";
  test::TempDir dir, outside;
  const fs::path shots = fs::canonical(dir.path()) / "shots";
  fs::create_directory(shots);
  const fs::path victim = outside / "only-its-owner-writes";
  test::WriteFile(victim, "precious");
  ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((shots / "p.png").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((shots / "p.state").c_str(), 0600), 0);
  const int first = open((shots / "p.png").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(first, 0);
  fcntl(first, F_SETPIPE_SZ, 4096);
  bool swapped = false;
  std::thread drain;
  const auto run = stress::RunWatched(
      {"--headless", "--dir", MORVETH_DATA_DIR, "--keys", "<Enter>ma<snap p>xxx", "--snapshots", shots.string()},
      dir.path(), 60, [&](pid_t pid, double) {
        if (swapped || !HasOpen(pid, shots / "p.png")) return;
        fs::remove(shots / "p.state");
        if (GetParam() == Swap::ForALink) {
          fs::create_symlink(victim, shots / "p.state");
        } else {
          fs::create_hard_link(victim, shots / "p.state");
        }
        swapped = true;
        // Now the first FIFO is read to its end, so that a run that waits for that goes on.
        drain = std::thread([first] {
          fcntl(first, F_SETFL, 0);
          char block[4096];
          while (read(first, block, sizeof block) > 0) {}
        });
      });
  if (drain.joinable()) drain.join();
  close(first);
  ASSERT_TRUE(swapped) << "the run never opened the first FIFO: " << run.exitCode << " " << run.err;
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(test::ReadFile(victim), "precious");
  EXPECT_EQ(run.exitCode, 74) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_NE(run.err.find("cannot write " + (shots / "p.state").string() + ": "), std::string::npos) << run.err;
  for (const auto& name : test::Listing(shots)) EXPECT_FALSE(name.ends_with(".part")) << name;
}

INSTANTIATE_TEST_SUITE_P(Swaps, SecondFifoSwapped, testing::Values(Swap::ForALink, Swap::ForAHardLink),
                         [](const testing::TestParamInfo<Swap>& info) {
                           return std::string(info.param == Swap::ForALink ? "ForALink" : "ForAHardLink");
                         });

}  // namespace
