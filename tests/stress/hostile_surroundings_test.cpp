// The surroundings a run is started in, each with its defined outcome: key script files that
// are folders, unreadable, endless or too long; standard output and error that are broken pipes
// or full devices; names with line ends in them; folders that cannot be entered; tokens too long
// to echo. Every message is one line, every exit code the README's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "stress_support.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// What a standard stream of the run is.
enum class Stream { Captured, BrokenPipe, FullDevice };

// How one run ended and what it wrote. A normal exit sets exitCode and leaves signal at 0; an end
// by a signal sets signal and leaves exitCode at -1, so the two are never mixed up.
struct Result {
  int exitCode = -1;  // -1: ended by a signal
  int signal = 0;
  std::string out, err;
};

// Runs `binary` in `folder` with its output and error as given (a full device is made in
// `devices`, a tmpfs of the test's own).
Result RunWithStreams(const std::string& binary, const std::vector<std::string>& arguments, const fs::path& folder,
                      Stream out, Stream err, const fs::path& devices) {
  // The capture files lie in a folder of their own, so they never appear among the files that the
  // program or a case's check finds in `folder`.
  test::TempDir capture;
  // Gives the descriptor the child will write to, or -1 when it cannot be had. The parent does not
  // test for -1: the child does, and turns it into exit code 127. The lambda hides the system call
  // of the same name, hence `::open` inside it.
  auto open = [&](Stream kind, const char* name, int(&brokenPipe)[2]) {
    switch (kind) {
      case Stream::BrokenPipe:
        if (pipe(brokenPipe) != 0) return -1;
        // With the read end closed before the fork, neither process holds a reader, so the first
        // write to the pipe meets a broken pipe whatever the timing.
        close(brokenPipe[0]);
        return brokenPipe[1];
      // Opening the device succeeds; it is the write that fails for want of space, which is the
      // error the full-device cases look for.
      case Stream::FullDevice: return ::open((devices / "full").c_str(), O_WRONLY);
      case Stream::Captured: break;
    }
    return ::open((capture / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  };
  int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
  const int outFd = open(out, "out", outPipe), errFd = open(err, "err", errPipe);
  // execv wants mutable pointers but does not change the texts. They are borrowed from `binary`
  // and `arguments`, which outlive the call, and the list is built before the fork so that the
  // child has nothing to allocate.
  std::vector<char*> argv{const_cast<char*>(binary.c_str())};
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // Standard input is the null device, so a program that reads it meets the end of input at once
    // instead of waiting on the terminal of the test.
    const int in = ::open("/dev/null", O_RDONLY);
    // Any step that fails ends the child before the program starts. The streams were opened by the
    // parent, so changing the folder here has no effect on where they lead.
    if (in < 0 || outFd < 0 || errFd < 0 || dup2(in, 0) < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0 ||
        chdir(folder.c_str()) != 0) {
      // _exit leaves out the exit handlers and stdio buffers copied from the test program;
      // flushing those would print test output twice. No case expects 127, so a failed set-up
      // cannot pass for a result.
      _exit(127);
    }
    execv(binary.c_str(), argv.data());
    // Reached only when execv failed, as it does not return otherwise.
    _exit(127);
  }
  close(outFd);
  close(errFd);
  int status = 0;
  // The capture files are read only after this wait, when the program has written all it will.
  waitpid(pid, &status, 0);
  Result result;
  // The status macros hold a meaningful number only for the matching kind of end, so each is asked
  // for first.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  result.out = test::ReadFile(capture / "out");
  result.err = test::ReadFile(capture / "err");
  return result;
}

// One row of the table. The test calls `make` first, then `arguments`, runs the binary, and calls
// `check` last, all with the same fresh folder. The defaults describe a run with both streams
// captured that ends with 0 and says nothing on standard error.
struct Case {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* name;
  // What is executed first. In rows that start prlimit or the shell, the program under test stands
  // among the arguments instead.
  std::string binary;
  // A function and not a list, because the table is built before any test has its folder.
  std::function<std::vector<std::string>(const fs::path& folder)> arguments;
  // Prepares the folder before the run; left empty when there is nothing to prepare.
  std::function<void(const fs::path& folder)> make = {};
  Stream out = Stream::Captured, err = Stream::Captured;
  // Also decides what standard error must hold when captured: nothing for 0 and 254, exactly one
  // line for every other code.
  int exitCode = 0;
  std::string err_has = {};  // in the one line on stderr (when it is captured)
  // Looks at what the run left behind, while the folder still exists.
  std::function<void(const fs::path& folder, const Result&)> check = {};
  bool heldToProcessLimits = false;  // RLIMIT_NPROC, which root is not held to
};

// GoogleTest finds this by argument lookup and prints the name; without it a failing row would be
// shown as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// These stand above kCases because its rows copy them: objects in one file are initialised from
// top to bottom.
const std::string kMorveth = MORVETH_BINARY, kQortool = QORTOOL_BINARY;
// Limits are set as a user sets them: by prlimit(1) in front of the program.
const std::string kPrlimit = "/usr/bin/prlimit", kShell = "/bin/sh";

// The name of the key file is passed on as it is, even when empty, which one case relies on.
// Snapshots go below the test's folder, so nothing a run makes outlives the test.
std::vector<std::string> Headless(const std::string& keysFile, const fs::path& folder) {
  return {"--headless", "--dir", MORVETH_DATA_DIR, "--keys-file", keysFile, "--snapshots", (folder / "shots").string()};
}

// The program under limits: prlimit's options, then the program and its arguments.
std::vector<std::string> Limited(std::vector<std::string> limits, const std::vector<std::string>& arguments,
                                 const std::string& binary = kMorveth) {
  // The order matters: prlimit takes its own options first, then the program, then what belongs to
  // the program. {"--nproc=1"} becomes --nproc=1, the binary, --headless and so on.
  limits.push_back(binary);
  limits.insert(limits.end(), arguments.begin(), arguments.end());
  return limits;
}

// As Headless, with the script on the command line. "<Enter>ma<snap p>xxx" leaves the title, opens
// a catalogue and picture a, takes snapshot p, then goes back three times and exits with 0. A lone
// "x" only leaves the title, so the keys run out in the menu and the code is 254.
std::vector<std::string> HeadlessKeys(const std::string& keys, const fs::path& folder) {
  return {"--headless", "--dir", MORVETH_DATA_DIR, "--keys", keys, "--snapshots", (folder / "shots").string()};
}

// Room for the program and its threads' stacks, not for a 30 MB key file as well.
const std::string kSmallAddressSpace = "--as=" + std::to_string(48 << 20);
// A thread's stack as large as the whole address space allowed: no thread can start.
const std::vector<std::string> kNoRoomForAThread = {"--stack=" + std::to_string(1 << 30),
                                                    "--as=" + std::to_string(512 << 20)};

// The name is 50 * 1048576 = 52428800 letters and the four of ".qor", which gives the 52428804
// characters expected in the message of RecipeWithAHugeName. Changing the length here means
// changing that number too.
void RecipesWithAHugeName(const fs::path& f) {
  test::WriteFile(f / "huge.recipes", std::string(50 << 20, 'A') + ".qor mandelbrot centre=0,0 width=3\n");
}

// The rows are filled by position in the order of Case's fields, so a new field belongs at the end
// of the struct, with a default. {} stands for a function that is not needed.
const std::vector<Case> kCases = {
    // Key script files.
    {"KeysFileIsAFolder",
     kMorveth,
     [](const fs::path& f) { return Headless(f.string(), f); },
     {},
     Stream::Captured,
     Stream::Captured,
     64,
     ": Is a directory"},
    {"KeysFileGivesAReadError", kMorveth, [](const fs::path& f) { return Headless((f / "keys").string(), f); },
     [](const fs::path& f) { fs::create_symlink("/proc/self/mem", f / "keys"); }, Stream::Captured, Stream::Captured,
     64, "keys: Input/output error"},
    {"KeysFileIsEndless", kMorveth, [](const fs::path& f) { return Headless((f / "keys").string(), f); },
     [](const fs::path& f) { fs::create_symlink("/dev/zero", f / "keys"); }, Stream::Captured, Stream::Captured, 64,
     "keys: longer than 32 MiB, the most that is read"},
    {"KeysFileIsTooLong", kMorveth, [](const fs::path& f) { return Headless((f / "keys").string(), f); },
     [](const fs::path& f) {
       // resize_file works only on a file that exists, so an empty one is made first.
       test::WriteFile(f / "keys", "");
       // 33554433 bytes, one more than the 32 MiB that are read, so the test sits right on the
       // limit. The file is grown without writing its content.
       fs::resize_file(f / "keys", (32u << 20) + 1);
     },
     Stream::Captured, Stream::Captured, 64, "keys: longer than 32 MiB"},
    {"KeysFileIsAFifoWithoutAWriter", kMorveth, [](const fs::path& f) { return Headless((f / "keys").string(), f); },
     [](const fs::path& f) { mkfifo((f / "keys").c_str(), 0600); }, Stream::Captured, Stream::Captured, 254},
    {"KeysFileNameIsEmpty",
     kMorveth,
     [](const fs::path& f) { return Headless("", f); },
     {},
     Stream::Captured,
     Stream::Captured,
     64,
     "--keys-file needs a name, not an empty one"},
    {"DirIsEmpty",
     kMorveth,
     [](const fs::path&) {
       // The key script is a valid one, so the empty folder name is the only thing to refuse.
       return std::vector<std::string>{"--headless", "--dir", "", "--keys", "x"};
     },
     {},
     Stream::Captured,
     Stream::Captured,
     64,
     "--dir needs a name, not an empty one"},
    {"SnapshotFolderIsEmpty",
     kMorveth,
     [](const fs::path&) {
       return std::vector<std::string>{"--headless", "--snapshots", "", "--keys", "x"};
     },
     {},
     Stream::Captured,
     Stream::Captured,
     64,
     "--snapshots needs a name, not an empty one"},
    {"KeysFileUnderAMemoryLimit", kPrlimit,
     [](const fs::path& f) { return Limited({kSmallAddressSpace}, Headless((f / "keys").string(), f)); },
     [](const fs::path& f) { test::WriteFile(f / "keys", std::string(30 << 20, 'x')); }, Stream::Captured,
     Stream::Captured, 71, "morveth: out of memory"},
    {"ARunUnderTheSameMemoryLimit",
     kPrlimit,
     [](const fs::path& f) { return Limited({kSmallAddressSpace}, HeadlessKeys("<Enter>ma<snap p>xxx", f)); },
     {},
     Stream::Captured,
     Stream::Captured,
     0,
     "",
     [](const fs::path& f, const Result&) { EXPECT_TRUE(fs::exists(f / "shots" / "p.vga")); }},
    {"NoRoomForAThread",
     kPrlimit,
     [](const fs::path& f) { return Limited(kNoRoomForAThread, HeadlessKeys("x", f)); },
     {},
     Stream::Captured,
     Stream::Captured,
     71,
     "morveth: cannot start a thread: Resource temporarily unavailable"},
    // qortool works on with the threads it has: here its own one.
    {"QortoolWithNoRoomForAThread",
     kPrlimit,
     [](const fs::path& f) {
       // Two threads are asked for, and the second cannot get its stack. The file looked for
       // afterwards shows that the work was still done, not just that the exit code was 0.
       return Limited(kNoRoomForAThread, {"catalogue", (f / "out").string(), "--threads", "2"}, kQortool);
     },
     {},
     Stream::Captured,
     Stream::Captured,
     0,
     "",
     [](const fs::path& f, const Result&) { EXPECT_TRUE(fs::exists(f / "out" / "MAN.TXT")); }},
    {"NoThreadUnderAProcessLimit",
     kPrlimit,
     [](const fs::path& f) { return Limited({"--nproc=1"}, HeadlessKeys("x", f)); },
     {},
     Stream::Captured,
     Stream::Captured,
     71,
     "morveth: cannot start a thread",
     {},
     true},
    // A run killed while it wrote a snapshot left its temporary file: the next run removes it.
    {"TemporaryFileOfAKilledRun", kMorveth, [](const fs::path& f) { return HeadlessKeys("x", f); },
     [](const fs::path& f) {
       // Yields a process id that belonged to a real process which has ended. Waiting for it
       // matters: until then the id would still be taken by a zombie.
       const pid_t gone = fork();
       if (gone == 0) _exit(0);
       waitpid(gone, nullptr, 0);
       // The folder has to be there before the run, since the leftover file is placed in it.
       fs::create_directory(f / "shots");
       // The name carries the id of the dead process: for id 4711 it is
       // ".p.png.4711.k3j9x0aa.part".
       const fs::path left = f / "shots" / (".p.png." + std::to_string(gone) + ".k3j9x0aa.part");
       test::WriteFile(left, "half a picture");
       // Dated an hour back, so that it does not look like a file that is being written now.
       fs::last_write_time(left, fs::last_write_time(left) - std::chrono::hours(1));
     },
     Stream::Captured, Stream::Captured, 254, "",
     [](const fs::path& f, const Result&) {
       // Checks the ending and not the one name, so a temporary file left by this run would fail
       // the test as well.
       for (const auto& name : test::Listing(f / "shots")) EXPECT_FALSE(name.ends_with(".part")) << name;
     }},
    // Started in a folder that was deleted: it holds no catalogue text, so the data folder of
    // the build is read, not the current one.
    {"StartedInADeletedFolder",
     kShell,
     [](const fs::path& f) {
       // What follows the command text becomes $0, the program, and $1, the snapshot folder, so no
       // path needs quoting inside the text. exec replaces the shell, so the exit code is the
       // program's own. The keys open the catalogue, take snapshot c and go back to the menu,
       // where they run out: 254.
       return std::vector<std::string>{"-c",
                                       "mkdir gone && cd gone && rmdir ../gone && exec \"$0\" --headless --keys "
                                       "'<Enter>m<snap c>x' --snapshots \"$1\"",
                                       kMorveth, (f / "shots").string()};
     },
     {},
     Stream::Captured,
     Stream::Captured,
     254,
     "",
     [](const fs::path& f, const Result&) {
       // The heading comes from the catalogue text, so finding it in the snapshot proves that the
       // text was read although the current folder is gone.
       EXPECT_NE(test::ReadFile(f / "shots" / "c.txt").find("MANDELBROT  PICTURES"), std::string::npos);
     }},
    {"KeysFileIsMissing",
     kMorveth,
     [](const fs::path& f) { return Headless((f / "keys").string(), f); },
     {},
     Stream::Captured,
     Stream::Captured,
     64,
     "keys: No such file or directory"},
    {"KeysFileNameHasALineEnd",
     kMorveth,
     [](const fs::path& f) { return Headless((f / "a\nb").string(), f); },
     {},
     Stream::Captured,
     Stream::Captured,
     64,
     "a\\x0ab: No such file or directory"},
    {"KeyScriptWithAHugeName", kMorveth, [](const fs::path& f) { return Headless((f / "keys").string(), f); },
     [](const fs::path& f) { test::WriteFile(f / "keys", "<" + std::string(1 << 20, 'a') + ">"); }, Stream::Captured,
     Stream::Captured, 64, "unknown key name <aaaaaaaa",
     [](const fs::path&, const Result& r) { EXPECT_LT(r.err.size(), 200u); }},
    // Standard error a broken pipe: the exit code stays the program's.
    {"RunTimeErrorIntoABrokenPipe",
     kMorveth,
     [](const fs::path& f) {
       // The folder exists, so the run starts, but no catalogue text was put in it. The failure
       // comes only when m opens the catalogue, as a run-time error with code 2.
       return std::vector<std::string>{"--headless",          "--dir", f.string(), "--keys", "<Enter>m", "--snapshots",
                                       (f / "shots").string()};
     },
     {},
     Stream::Captured,
     Stream::BrokenPipe,
     2},
    {"MorvethUsageIntoABrokenPipe",
     kMorveth,
     [](const fs::path&) { return std::vector<std::string>{"--bogus"}; },
     {},
     Stream::Captured,
     Stream::BrokenPipe,
     64},
    {"QortoolUsageIntoABrokenPipe",
     kQortool,
     [](const fs::path&) { return std::vector<std::string>{"--bogus"}; },
     {},
     Stream::Captured,
     Stream::BrokenPipe,
     64},
    {"QortoolPictureIntoABrokenPipe",
     kQortool,
     [](const fs::path&) {
       // The picture goes to standard output, whose pipe has no reader. The run has to end with 73
       // and a message, not by the signal that such a write raises by default.
       return std::vector<std::string>{"png", std::string(MORVETH_DATA_DIR) + "/Man.qor", "--full", "-o", "-"};
     },
     {},
     Stream::BrokenPipe,
     Stream::Captured,
     73,
     "qortool: cannot write to standard output: Broken pipe"},
    // Standard output a full device.
    {"MorvethHelpIntoAFullDevice",
     kMorveth,
     [](const fs::path&) { return std::vector<std::string>{"--help"}; },
     {},
     Stream::FullDevice,
     Stream::Captured,
     74,
     "morveth: cannot write to standard output: No space left on device"},
    {"MorvethVersionIntoAFullDevice",
     kMorveth,
     [](const fs::path&) { return std::vector<std::string>{"--version"}; },
     {},
     Stream::FullDevice,
     Stream::Captured,
     74,
     "No space left on device"},
    {"QortoolHelpIntoAFullDevice",
     kQortool,
     [](const fs::path&) { return std::vector<std::string>{"--help"}; },
     {},
     Stream::FullDevice,
     Stream::Captured,
     73,
     "qortool: cannot write to standard output: No space left on device"},
    {"QortoolVersionIntoAFullDevice",
     kQortool,
     [](const fs::path&) { return std::vector<std::string>{"--version"}; },
     {},
     Stream::FullDevice,
     Stream::Captured,
     73,
     "No space left on device"},
    // Names with line ends, in the one line of 64 and of 74.
    {"SnapshotFolderThatIsAFileWithALineEnd", kMorveth,
     [](const fs::path& f) {
       // The snapshot folder is named like a regular file that `make` puts there. Its name holds a
       // real line end, which would break the message in two if it were echoed as it is.
       return std::vector<std::string>{"--headless", "--dir",       MORVETH_DATA_DIR,     "--keys",
                                       "x",          "--snapshots", (f / "x\ny").string()};
     },
     [](const fs::path& f) { test::WriteFile(f / "x\ny", ""); }, Stream::Captured, Stream::Captured, 64,
     "cannot use the snapshot folder "},
    {"SnapshotThatCannotBeWrittenInAFolderWithALineEnd", kMorveth,
     [](const fs::path& f) {
       // A folder already bears the name exit.png, so the picture written at the exit cannot be
       // stored. The keys alone would end with 0; the failed write makes it 74.
       return std::vector<std::string>{"--headless", "--dir",       MORVETH_DATA_DIR,     "--keys",
                                       "<Enter>x",   "--snapshots", (f / "x\ny").string()};
     },
     [](const fs::path& f) { fs::create_directories(f / "x\ny" / "exit.png"); }, Stream::Captured, Stream::Captured, 74,
     "x\\x0ay/exit.png: Is a directory"},
    // Nothing is made when the run does not start.
    {"SnapshotFolderNotMadeForABadDir",
     kMorveth,
     [](const fs::path& f) {
       // Two names that do not exist: the first stops the run, the second must still be missing
       // afterwards.
       return std::vector<std::string>{"--headless", "--dir",       (f / "missing").string(), "--keys",
                                       "x",          "--snapshots", (f / "new").string()};
     },
     {},
     Stream::Captured,
     Stream::Captured,
     64,
     "missing: No such file or directory",
     [](const fs::path& f, const Result&) { EXPECT_FALSE(fs::exists(f / "new")); }},
    {"SnapshotFolderNotMadeForABadScript",
     kMorveth,
     [](const fs::path& f) {
       // Here the data folder is good and the script is not, so the check shows that the script is
       // judged before the snapshot folder is made.
       return std::vector<std::string>{"--headless", "--dir",       MORVETH_DATA_DIR,    "--keys",
                                       "<Foo>",      "--snapshots", (f / "new").string()};
     },
     {},
     Stream::Captured,
     Stream::Captured,
     64,
     "unknown key name <Foo>",
     [](const fs::path& f, const Result&) { EXPECT_FALSE(fs::exists(f / "new")); }},
    // A --dir that is there but cannot be entered says why.
    {"DirThatIsAFile", kMorveth,
     [](const fs::path& f) {
       return std::vector<std::string>{"--headless", "--dir", (f / "file").string(), "--keys", "x"};
     },
     [](const fs::path& f) { test::WriteFile(f / "file", ""); }, Stream::Captured, Stream::Captured, 64,
     "file: Not a directory"},
    {"DirInALoopOfLinks", kMorveth,
     [](const fs::path& f) {
       return std::vector<std::string>{"--headless", "--dir", (f / "a").string(), "--keys", "x"};
     },
     [](const fs::path& f) {
       // A link may be made before its target exists. Each name leads to the other, so following
       // either never arrives and the system gives up with its error for loops.
       fs::create_symlink("b", f / "a");
       fs::create_symlink("a", f / "b");
     },
     Stream::Captured, Stream::Captured, 64, "a: Too many levels of symbolic links"},
    // qortool: a token too long to echo, catalogue texts that cannot be read.
    {"RecipeWithAHugeName", kQortool,
     [](const fs::path& f) {
       return std::vector<std::string>{"catalogue", (f / "out").string(), "--recipes", (f / "huge.recipes").string()};
     },
     RecipesWithAHugeName, Stream::Captured, Stream::Captured, 64, "AAAAAAAA...' (52428804 characters)",
     [](const fs::path&, const Result& r) { EXPECT_LT(r.err.size(), 300u); }},
    {"CatalogueTextIsAFolder", kQortool,
     [](const fs::path& f) {
       return std::vector<std::string>{"catalogue", (f / "out").string(), "--texts", (f / "texts").string()};
     },
     [](const fs::path& f) {
       // A folder in the place of the text: the name is found, yet it cannot be read as a file.
       fs::create_directories(f / "texts" / "MAN.TXT");
       // The other text is a readable one, so MAN.TXT alone can be the reason for the failure.
       test::WriteFile(f / "texts" / "JUL.TXT", "J\r\n");
     },
     Stream::Captured, Stream::Captured, 73, "MAN.TXT: Is a directory",
     [](const fs::path& f, const Result&) { EXPECT_FALSE(fs::exists(f / "out")); }},
    {"CatalogueTextsAreAFile", kQortool,
     [](const fs::path& f) {
       // The name given as the folder is a regular file, so the failure shows only when a text
       // below it is opened; hence the message names MAN.TXT.
       return std::vector<std::string>{"catalogue", (f / "out").string(), "--texts", (f / "texts").string()};
     },
     [](const fs::path& f) { test::WriteFile(f / "texts", ""); }, Stream::Captured, Stream::Captured, 73,
     "MAN.TXT: Not a directory"},
    {"CatalogueTextGivesAReadError", kQortool,
     [](const fs::path& f) {
       return std::vector<std::string>{"catalogue", (f / "out").string(), "--texts", (f / "texts").string()};
     },
     [](const fs::path& f) {
       fs::create_directory(f / "texts");
       // The link leads to the memory of whichever process opens it, here qortool. Opening works,
       // but nothing is mapped at address 0, so the first read fails with an input/output error.
       fs::create_symlink("/proc/self/mem", f / "texts" / "MAN.TXT");
       test::WriteFile(f / "texts" / "JUL.TXT", "J\r\n");
     },
     Stream::Captured, Stream::Captured, 73, "MAN.TXT: Input/output error"},
};

// Holds no state: each row gets its own folder inside the test body.
class HostileSurroundings : public testing::TestWithParam<Case> {};

// Runs one row from start to end. The reasons to skip come first, before anything is made; the
// expectations do not stop the test, so a failing run reports its code, its message and its
// leftovers together.
TEST_P(HostileSurroundings, HaveTheirDefinedOutcome) {
  const Case& c = GetParam();
  if (c.binary == kPrlimit && !fs::exists(kPrlimit)) GTEST_SKIP() << "no " << kPrlimit;
  if (c.binary == kPrlimit && stress::UnderSanitizer()) GTEST_SKIP() << "the sanitizer's shadow memory takes no limit";
  if (c.heldToProcessLimits && geteuid() == 0) GTEST_SKIP() << "root is not held to a process limit";
  test::TempDir folder;
  // Stays empty unless the row needs a full device. It is held to the end of the test, so the
  // mount outlasts the run that writes to it.
  std::unique_ptr<test::ScratchTmpfs> devices;
  if (c.out == Stream::FullDevice || c.err == Stream::FullDevice) {
    std::string why;
    devices = test::ScratchTmpfs::Mount("64k", why);
    // A machine that does not allow the mount skips the row with the reason given, as that says
    // nothing about the program.
    if (!devices) GTEST_SKIP() << why;
    // Without the node the child could not open its stream and would end with 127, so the test
    // stops here instead.
    ASSERT_TRUE(test::MakeDeviceNode(*devices / "full", 1, 7));
  }
  if (c.make) c.make(folder.path());
  // The empty path given for rows without a device is never used, since only Stream::FullDevice
  // looks into that folder.
  const Result result = RunWithStreams(c.binary, c.arguments(folder.path()), folder.path(), c.out, c.err,
                                       devices ? devices->path() : fs::path());
  // Catches a crash, and also an end by the broken-pipe signal, which the program has to
  // withstand.
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
  if (c.err == Stream::Captured) {
    if (c.exitCode == 0 || c.exitCode == 254) {
      EXPECT_EQ(result.err, "");
    } else {
      // Together with the next check this means exactly one complete line: "a\nb" has one line end
      // but does not finish with it, and "a\nb\n" has two.
      EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
      EXPECT_TRUE(result.err.ends_with("\n")) << result.err;
    }
    // A row that leaves err_has at its default passes here, because an empty text is found at
    // position 0.
    EXPECT_NE(result.err.find(c.err_has), std::string::npos) << result.err;
  }
  if (c.check) c.check(folder.path(), result);
}

// The row's name replaces the running number in the test's name, so a single case can be picked
// with a filter.
INSTANTIATE_TEST_SUITE_P(Cases, HostileSurroundings, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A script of ten megabytes is held in a few bytes a key: the run's memory is that of a short
// one and some tens of megabytes, never the hundreds that keys expanded up front would take.
// The time it takes is bench/stress-report's to measure.
TEST(LargeKeyScript, RunsInBoundedMemory) {
  test::TempDir folder;
  const std::string shots = (folder / "shots").string();
  const long size = stress::Scaled(10L << 20, 1L << 20);
  // Leaves the title, opens a catalogue and chooses picture a, so the long middle part is read
  // while that choice is waiting for a key.
  std::string keys = "<Enter>ma";
  // Keys that change nothing at this point. X must not be among them: it would go back, and the
  // keys after it would then act on other screens.
  const char* const kIgnored[] = {"z", "q", "<Enter>", "<F1>", "<Up>", "h", "<wait 0>", "<Alt-Q>", "9", " "};
  // Adding i / 3 shifts the pattern, so the ten entries do not simply repeat in a fixed round: the
  // first indexes are 0, 7, 4, 2, 9, 6, 4. The last entry may run a few bytes past `size`.
  for (std::size_t i = 0; static_cast<long>(keys.size()) < size; ++i) keys += kIgnored[(i * 7 + i / 3) % 10];
  // One x each for the picture, the catalogue and the menu, so the run ends with 0 only if the
  // whole script was followed.
  keys += "xxx";
  test::WriteFile(folder / "large.keys", keys);
  // The same session without the middle part; its peak is the base the large one is measured
  // against.
  test::WriteFile(folder / "small.keys", "<Enter>maxxx");
  auto run = [&](const char* file) {
    return stress::RunWatched(Headless((folder / file).string(), folder.path()), folder.path(), 300);
  };
  const auto small = run("small.keys");
  const auto large = run("large.keys");
  // The peaks can be compared only if both runs went to their end, so these stop the test.
  ASSERT_EQ(small.exitCode, 0) << small.err;
  ASSERT_EQ(large.exitCode, 0) << large.err;
  // Allows three bytes of memory for each byte of script and 8 MiB on top. For 10485760 bytes that
  // is 30720 + 8192 = 38912 kB above the short run.
  EXPECT_LE(large.peakKb, small.peakKb + 3 * size / 1024 + 8192) << "a script of " << size << " bytes";
  std::printf("[ figure   ] peak %ld kB for a script of %ld bytes, %ld kB for a short one\n", large.peakKb, size,
              small.peakKb);
}

// An endless device as the key script is refused after reading no more than the limit.
TEST(EndlessKeyScript, IsRefusedInBoundedMemory) {
  test::TempDir folder;
  // The device never reports an end, so only a limit on what is read can finish this run.
  fs::create_symlink("/dev/zero", folder / "zero.keys");
  // An ordinary short script, run only for its peak as a base; its exit code is not looked at.
  test::WriteFile(folder / "small.keys", "x");
  auto run = [&](const char* file) {
    return stress::RunWatched(Headless((folder / file).string(), folder.path()), folder.path(), 300);
  };
  const auto small = run("small.keys");
  const auto endless = run("zero.keys");
  EXPECT_EQ(endless.exitCode, 64) << endless.err;
  // 80 MiB above the short run is two and a half times the 32 MiB that may be read, which leaves
  // room for a buffer that is copied as it grows.
  EXPECT_LE(endless.peakKb, small.peakKb + 80 * 1024);
}

}  // namespace
