// Runs at the same time writing snapshots of the same names into one folder: whatever set of
// files a name has afterwards is the whole set of one run, never files of two. Half the runs take
// their snapshots in text mode, half in graphics mode, so that a mixed set shows: a .state of
// one mode beside the other mode's files, or a PNG of the other mode's size.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "stress_support.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRuns = 30;

pid_t Start(const std::vector<std::string>& arguments, const fs::path& folder) {
  std::vector<std::string> args = {MORVETH_BINARY};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

std::uint32_t PngWidth(const std::string& png) {
  if (png.size() < 24) return 0;
  std::uint32_t width = 0;
  for (int i = 16; i < 20; ++i) width = width << 8 | static_cast<unsigned char>(png[i]);
  return width;
}

// What is wrong with the set of files named `stem` in `folder`; empty when it is whole.
std::string SetProblem(const fs::path& folder, const std::string& stem) {
  const std::string state = test::ReadFile(folder / (stem + ".state"));
  const bool graphics = state.starts_with("mode=graphics");
  if (!graphics && !state.starts_with("mode=text")) return "no " + stem + ".state";
  const auto has = [&](const char* extension) { return fs::exists(folder / (stem + extension)); };
  if (has(".vga") != graphics || has(".dac") != graphics || has(".txt") == graphics || has(".attr") == graphics) {
    return stem + ".state says " + (graphics ? "graphics" : "text") + " beside the other mode's files";
  }
  if (PngWidth(test::ReadFile(folder / (stem + ".png"))) != (graphics ? 320u : 720u)) {
    return stem + ".png is of the other mode";
  }
  return {};
}

TEST(ConcurrentRuns, WriteWholeSnapshotSets) {
  const long rounds = stress::Scaled(40, 4);
  int mixed = 0;
  for (long round = 0; round < rounds; ++round) {
    test::TempDir dir;
    const fs::path shots = dir / "shots";
    fs::create_directory(shots);
    std::vector<pid_t> runs;
    for (int i = 0; i < kRuns; ++i) {
      // The script runs out on the catalogue (text) or on a picture (graphics): the exit
      // snapshot too is of that mode.
      const std::string keys = i % 2 ? "<Enter>ma<snap p>" : "<Enter>m<snap p>";
      runs.push_back(
          Start({"--headless", "--dir", MORVETH_DATA_DIR, "--keys", keys, "--snapshots", shots.string()}, dir.path()));
    }
    for (const pid_t pid : runs) {
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 254) << "round " << round << ": status " << status;
    }
    for (const char* stem : {"p", "exit"}) {
      const std::string problem = SetProblem(shots, stem);
      EXPECT_EQ(problem, "") << "round " << round;
      mixed += !problem.empty();
    }
    for (const auto& name : test::Listing(shots)) EXPECT_FALSE(name.ends_with(".part")) << name;
  }
  std::printf("[ figure   ] %d mixed sets in %ld rounds of %d runs\n", mixed, rounds, kRuns);
}

}  // namespace
