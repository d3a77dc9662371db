// Where the program reads its files from when started anywhere, and the program itself
// started from an empty folder, from a folder with a catalogue, and moved into an install tree.
#include "platform/host/data_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;
using platform::DataFolder;

namespace {

// Lays out a small folder tree for each case, asks ChooseDataFolder which place wins, and checks
// the source together with the path that belongs to it. The table fixes the order: the option, a
// catalogue in the current folder, the build tree, the installed path. Further tests find the
// program through PATH and enter a folder that does not exist. The last ones run the built binary
// as a child process and judge it by its exit code, its output and a screen snapshot. Each run
// saves its snapshot under the same name, so a test reads the rows before it starts the next run.
struct FolderCase {
  const char* name;
  std::vector<std::string> currentFiles;  // made in the current folder; a trailing "/" makes a folder
  bool buildTree;                         // the program's folder holds CMakeCache.txt
  // Empty means that no option was given. The folder named need not exist: "elsewhere" is never
  // made.
  std::string option;
  DataFolder::Source source;
};

// GoogleTest finds this by argument lookup and prints the case's name in a failure, not the bytes
// of the struct.
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class ChooseDataFolderTable : public testing::TestWithParam<FolderCase> {};

TEST_P(ChooseDataFolderTable, PicksTheFolder) {
  const FolderCase& c = GetParam();
  test::TempDir root;
  // The two folders lie apart, so a file made for the current folder is never beside the program.
  const fs::path current = root / "here", bin = root / "prefix" / "bin";
  fs::create_directories(current);
  fs::create_directories(bin);
  for (const std::string& name : c.currentFiles) {
    // "MAN.TXT/" loses its last character and becomes a folder called MAN.TXT.
    if (name.ends_with('/'))
      fs::create_directory(current / name.substr(0, name.size() - 1));
    else
      test::WriteFile(current / name, "x\r\n");
  }
  // The file is empty, so its presence alone has to mark a build tree.
  if (c.buildTree) test::WriteFile(bin / "CMakeCache.txt", "");
  // The program file itself is never made; only its path counts. The last argument is taken from
  // the program's folder: prefix/bin with ../share/morveth gives prefix/share/morveth.
  const DataFolder chosen = platform::ChooseDataFolder(c.option, current, bin / "morveth", "../share/morveth");
  EXPECT_EQ(chosen.source, c.source);
  switch (c.source) {
    case DataFolder::Source::Option: EXPECT_EQ(chosen.path, fs::path(c.option)); break;
    // An empty path stands for staying where the program was started.
    case DataFolder::Source::CurrentFolder: EXPECT_TRUE(chosen.path.empty()); break;
    // Paths compare by their text, so the ".." must already be resolved in the result. The folder
    // does not exist here, and it is chosen all the same.
    case DataFolder::Source::Installed: EXPECT_EQ(chosen.path, root / "prefix" / "share" / "morveth"); break;
    case DataFolder::Source::BuildTree: EXPECT_EQ(chosen.path, bin / "data"); break;
  }
}

using S = DataFolder::Source;
// The names become part of the test names, so they must be unique and made of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(
    Folders, ChooseDataFolderTable,
    testing::Values(
        FolderCase{"OptionWinsOverACatalogueHere", {"MAN.TXT"}, true, "elsewhere", S::Option},
        FolderCase{"MandelbrotCatalogueHere", {"MAN.TXT"}, false, "", S::CurrentFolder},
        FolderCase{"JuliaCatalogueHere", {"JUL.TXT"}, true, "", S::CurrentFolder},
        FolderCase{"LowerCaseCatalogueHere", {"man.txt"}, false, "", S::CurrentFolder},
        FolderCase{"MixedCaseCatalogueHere", {"Jul.Txt"}, false, "", S::CurrentFolder},
        // A folder where the text should be still makes this the folder, so its error stays.
        FolderCase{"AFolderNamedLikeTheCatalogue", {"MAN.TXT/"}, false, "", S::CurrentFolder},
        FolderCase{"PicturesAloneAreNotACatalogue", {"Man.qor", "MAN.TXT.bak", "XMAN.TXT"}, false, "", S::Installed},
        FolderCase{"EmptyFolderInstalled", {}, false, "", S::Installed},
        FolderCase{"EmptyFolderBuildTree", {}, true, "", S::BuildTree}),
    [](const testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

// With no program path there is nothing to find the other folders from. The same empty folder with
// a known program gives Installed in the table.
TEST(DataFolder, UnknownProgramFileMeansTheCurrentFolder) {
  test::TempDir here;
  EXPECT_EQ(platform::ChooseDataFolder("", here.path(), {}, "../share/morveth").source, S::CurrentFolder);
}

TEST(DataFolder, ExecutableFromArgumentsFollowsTheShell) {
  test::TempDir root;
  fs::create_directories(root / "a");
  fs::create_directories(root / "b");
  fs::create_directories(root / "c" / "morveth");  // a folder of that name is not the program
  test::WriteFile(root / "a" / "morveth", "not executable");
  test::WriteFile(root / "b" / "morveth", "#!/bin/sh\n");
  fs::permissions(root / "b" / "morveth", fs::perms::owner_all);
  // The order matters: the folder in c and the plain file in a come first, so a search that
  // stopped at the first matching name would fail here.
  const std::string path = (root / "c").string() + ":" + (root / "a").string() + ":" + (root / "b").string();
  const fs::path here = root.path();
  EXPECT_EQ(platform::ExecutableFromArguments("morveth", path, here), root / "b" / "morveth");
  // A name with a slash is not looked up in PATH. An absolute one comes back as it is, and a
  // relative one is joined to the current folder.
  EXPECT_EQ(platform::ExecutableFromArguments("/opt/x/morveth", path, here), fs::path("/opt/x/morveth"));
  EXPECT_EQ(platform::ExecutableFromArguments("b/morveth", "", here), root / "b" / "morveth");
  // An empty entry of PATH is the current folder.
  EXPECT_EQ(platform::ExecutableFromArguments("morveth", "/nonexistent:", root / "b"), root / "b" / "morveth");
  // Without a match the result is an empty path, the value ChooseDataFolder gets for an unknown
  // program file.
  EXPECT_TRUE(platform::ExecutableFromArguments("morveth", (root / "a").string(), here).empty());
  EXPECT_TRUE(platform::ExecutableFromArguments("", path, here).empty());
}

TEST(DataFolder, EnteringAMissingFolder) {
  test::TempDir root;
  // The current folder belongs to the whole process, so a change left behind would reach the tests
  // that follow.
  const fs::path start = fs::current_path();
  const std::string missing = (root / "missing").string();
  const std::string problem = platform::EnterDataFolder({S::Option, missing});
  EXPECT_NE(problem.find("cannot change to " + missing), std::string::npos) << problem;
  // Only a folder asked for by option must exist. A missing installed folder gives no message and
  // leaves the current folder alone; the description marks it instead.
  EXPECT_EQ(platform::EnterDataFolder({S::Installed, missing}), "");
  EXPECT_EQ(fs::current_path(), start);
  EXPECT_NE(platform::DescribeDataFolder({S::Installed, missing}).find("(missing)"), std::string::npos);
}

// The program itself, as a process.
class DataFolderRun : public testing::Test {
 protected:
  test::ProcessResult Catalogue(const std::string& binary, const fs::path& where) {
    return test::RunProcess(binary, {"--headless", "--keys", "<Enter>m<snap c>x", "--snapshots", snaps.path().string()},
                            where);
  }
  // at() throws when the snapshot has no rows, which fails the test instead of reading past the
  // end.
  std::string FirstRow() { return test::SnapshotRows(snaps.path(), "c").at(0); }
  test::TempDir snaps;
};

TEST_F(DataFolderRun, TheBuildStartedFromAnEmptyFolderShowsItsOwnPictures) {
  test::TempDir empty;
  const auto run = Catalogue(MORVETH_BINARY, empty.path());
  EXPECT_EQ(run.exitCode, 254) << run.err;
  EXPECT_NE(test::SnapshotRows(snaps.path(), "c").at(2).find("MANDELBROT  PICTURES"), std::string::npos);
  const auto help = test::RunMorveth({"--help"}, empty.path());
  EXPECT_NE(help.out.find(fs::path(MORVETH_DATA_DIR).string() + ", the build's"), std::string::npos) << help.out;
}

TEST_F(DataFolderRun, AMovedInstallFindsItsFilesUnlessTheCurrentFolderHasACatalogue) {
  test::TempDir root;
  // The tree mirrors the relative path ../share/morveth, so the copied binary can find its files
  // from its own place.
  fs::create_directories(root / "usr" / "bin");
  fs::create_directories(root / "usr" / "share" / "morveth");
  fs::create_directories(root / "home");
  const fs::path binary = root / "usr" / "bin" / "morveth";
  // No CMakeCache.txt lies beside the copy, so it counts as installed although it came from the
  // build.
  fs::copy_file(MORVETH_BINARY, binary);
  test::WriteFile(root / "usr" / "share" / "morveth" / "MAN.TXT", "Installed list\r\n");

  auto run = Catalogue(binary.string(), root / "home");
  EXPECT_EQ(run.exitCode, 254) << run.err;
  EXPECT_EQ(FirstRow().substr(0, 14), "Installed list");
  const auto help = test::RunProcess(binary.string(), {"--help"}, root / "home");
  EXPECT_NE(help.out.find((root / "usr" / "share" / "morveth").string() + ", the installed"), std::string::npos)
      << help.out;

  // Same binary and same starting folder as before: only this file changes the outcome.
  test::WriteFile(root / "home" / "man.txt", "Own list\r\n");
  run = Catalogue(binary.string(), root / "home");
  EXPECT_EQ(FirstRow().substr(0, 8), "Own list");

  // Only JUL.TXT here: this is still the folder, and the Mandelbrot text is missing in it.
  fs::remove(root / "home" / "man.txt");
  test::WriteFile(root / "home" / "JUL.TXT", "Julia\r\n");
  run = Catalogue(binary.string(), root / "home");
  // There is no falling back to the installed MAN.TXT, which is still in place.
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(run.err.starts_with("Runtime error 002 at ")) << run.err;
}

// The choice falls on a share folder that does not exist. Entering it is no error, so the run ends
// with the runtime error instead.
TEST_F(DataFolderRun, AnInstallWithoutItsFilesStopsWithError2) {
  test::TempDir root;
  fs::create_directories(root / "bin");
  const fs::path binary = root / "bin" / "morveth";
  fs::copy_file(MORVETH_BINARY, binary);
  const auto run = Catalogue(binary.string(), root.path());
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(run.err.starts_with("Runtime error 002 at ")) << run.err;
}

}  // namespace
