// qortool as its users run it: pictures in the program's format, exports equal to the
// program's own snapshots, and one clear line with exit 64 for every bad option or recipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pictures/picture_files.h"
#include "support/test_support.h"

namespace {

// The working folder is `dir`, so relative names in the arguments, such as m.qor, are read and
// written there. The default time limit applies.
test::ProcessResult Qortool(const std::vector<std::string>& arguments, const std::filesystem::path& dir) {
  return test::RunProcess(QORTOOL_BINARY, arguments, dir);
}

// Records "colour count" with CR LF ends; returns the samples they hold.
std::vector<int> Samples(const std::string& file, int& records) {
  std::vector<int> samples;
  records = 0;
  std::size_t start = 0;
  // A value no colour in these tests has, standing for "no run to merge with".
  int previous = -100000;
  while (start < file.size()) {
    const std::size_t end = file.find("\r\n", start);
    EXPECT_NE(end, std::string::npos);
    // EXPECT_NE only records the failure and goes on, so the loop has to be left here; otherwise
    // `end` would be used as a position.
    if (end == std::string::npos) break;
    const std::string line = file.substr(start, end - start);
    // stoi stops at the first character that is not part of the number, so "5 3" gives colour 5
    // here and count 3 from the text after the blank. Text that is no number throws, which fails
    // the test.
    const int colour = std::stoi(line);
    const int count = std::stoi(line.substr(line.find(' ') + 1));
    EXPECT_TRUE(count > 0 && count <= 32767) << line;
    // Neighbouring runs of one colour must have been joined unless the first was full. 40000
    // samples of colour 7 come as "7 32767" and "7 7233", and the second passes because the full
    // run reset `previous`.
    EXPECT_TRUE(colour != previous || count == 32767 || records == 0) << "runs not merged at " << line;
    // A run may continue only after a run that was split at the longest count.
    previous = count == 32767 ? -100000 : colour;
    samples.insert(samples.end(), count, colour);
    ++records;
    start = end + 2;
  }
  return samples;
}

TEST(Qortool, MandelbrotIsAFullFrameOfEscapeCounts) {
  test::TempDir dir;
  const auto run = Qortool(
      {"mandelbrot", "--centre", "-0.65,0", "--width", "3.3", "--iterations", "150", "-o", "m.qor"}, dir.path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  int records = 0;
  const std::vector<int> samples = Samples(test::ReadFile(dir / "m.qor"), records);
  ASSERT_EQ(samples.size(), 321u * 200u);
  // Points that stay are stored as 200 even though this run stops at 150, so nothing from 150 to
  // 199 may appear. The lowest count is 1 because the iteration starts at zero, which has not
  // escaped yet.
  for (const int v : samples) ASSERT_TRUE((v >= 1 && v < 150) || v == 200) << v;
  EXPECT_EQ(samples[100 * 321 + 100], 200) << "a point of the main cardioid stays";
  // After one step z is the corner itself, and 2.3 squared plus 1.24 squared is about 6.8, above
  // the limit of 4, so the count stops at 1.
  EXPECT_EQ(samples[0], 1) << "the corner (-2.3, 1.24) escapes at once";
  // Column 320 lies off the 320-pixel screen and repeats column 319.
  for (int y = 0; y < 200; ++y) EXPECT_EQ(samples[y * 321 + 320], samples[y * 321 + 319]);
  // The set is symmetric about the real axis, row 100; row 100 - k mirrors row 100 + k.
  for (int x = 0; x < 321; ++x) EXPECT_EQ(samples[90 * 321 + x], samples[110 * 321 + x]);
}

TEST(Qortool, JuliaIsTheUpperHalfAndTheSameOnEveryThreadCount) {
  test::TempDir dir;
  const std::vector<std::string> common = {"julia",     "--c=-1,0", "--width",  "3.6",
                                           "--colours", "10,3",     "--inside", "77"};
  auto one = common, many = common;
  // The two runs differ only in thread count and output name, so a difference in bytes could only
  // come from how the work is shared out.
  one.insert(one.end(), {"--threads", "1", "-o", "one.qor"});
  many.insert(many.end(), {"--threads", "7", "-o", "many.qor"});
  ASSERT_EQ(Qortool(one, dir.path()).exitCode, 0);
  ASSERT_EQ(Qortool(many, dir.path()).exitCode, 0);
  const std::string bytes = test::ReadFile(dir / "one.qor");
  EXPECT_EQ(bytes, test::ReadFile(dir / "many.qor"));
  int records = 0;
  const std::vector<int> samples = Samples(bytes, records);
  ASSERT_EQ(samples.size(), 321u * 100u);
  // These samples run column by column, 100 to a column, so this is column 160 and the lowest
  // stored row, the point 0. With c = -1 it goes 0, -1, 0 and so on without escaping, and takes
  // the inside colour.
  EXPECT_EQ(samples[160 * 100 + 99], 77) << "0 lies in the basilica";
  // A Julia point is itself the starting value, so a corner already outside the circle of radius 2
  // has count 0 and gets the first colour, 10 + 3 * 0.
  EXPECT_EQ(samples[0], 10) << "the corner escapes at once";
  // Colours are 10 + 3 * count, less 256 after a wrap. Count 83 gives 259, stored as 3: 3 - 10 is
  // no multiple of 3, but 3 + 246 = 249 is. 77 fits neither form, so it marks the inside.
  for (const int v : samples) ASSERT_TRUE(v == 77 || (v - 10) % 3 == 0 || (v + 246) % 3 == 0) << v;
}

// The bodies handed to RunHeadless take no arguments and read the path from here, so a test must
// set it before each run.
std::string picturePath;
void ShowFullAndSnap();

// A colour mapping reaches every palette index through the full-frame loader: 0 and 201..255
// as negative samples, 1..200 as the index less one; the set takes its own index.
TEST(Qortool, MandelbrotColoursAreTheIndicesTheLoaderShows) {
  struct Case {
    const char* colours;
    const char* inside;
  };
  // The cases cover a wrap past 255, a plain mapping whose inside index is 0, and a negative step
  // that runs below 0.
  for (const Case& c : {Case{"250,7", "33"}, Case{"0,1", "0"}, Case{"201,-3", "255"}}) {
    test::TempDir dir;
    const std::vector<std::string> view = {"mandelbrot", "--centre", "-0.65,0", "--width", "3.3"};
    auto counts = view, mapped = view;
    // The same view is written twice, once as plain counts and once mapped. The counts tell which
    // index each pixel of the mapped picture should show.
    counts.insert(counts.end(), {"-o", "counts.qor"});
    mapped.insert(mapped.end(), {"--colours", c.colours, "--inside", c.inside, "-o", "mapped.qor"});
    ASSERT_EQ(Qortool(counts, dir.path()).exitCode, 0);
    ASSERT_EQ(Qortool(mapped, dir.path()).exitCode, 0);
    int records = 0;
    const std::vector<int> escape = Samples(test::ReadFile(dir / "counts.qor"), records);
    picturePath = (dir / "mapped.qor").string();
    ASSERT_EQ(test::RunHeadless("<snap shown>X", ShowFullAndSnap, dir.path()), 0);
    const std::string vga = test::ReadFile(dir / "shown.vga");
    // One byte for each of the 320 * 200 pixels.
    ASSERT_EQ(vga.size(), 64000u);
    const std::string colours = c.colours;
    const int first = std::stoi(colours), step = std::stoi(colours.substr(colours.find(',') + 1));
    std::vector<bool> seen(256);
    int wrong = 0;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        // Rows in the picture file are 321 samples wide but 320 in the snapshot, so the two need
        // different strides.
        const int count = escape[y * 321 + x];
        // % keeps the sign of a negative number, so 256 is added and the remainder taken again.
        // With 201,-3 a count of 70 gives -9, which becomes 247; with 250,7 a count of 1 gives
        // 257, which becomes 1.
        const int expected = count == 200 ? std::stoi(c.inside) : ((first + step * count) % 256 + 256) % 256;
        const int shown = static_cast<unsigned char>(vga[y * 320 + x]);
        // Mismatches are counted and reported once, as a wrong mapping could otherwise print tens
        // of thousands of failures.
        if (shown != expected) ++wrong;
        seen[shown] = true;
      }
    }
    EXPECT_EQ(wrong, 0) << c.colours;
    // Guards against a view so plain that a broken mapping could pass: more than 20 different
    // indices must have been on screen.
    EXPECT_GT(std::count(seen.begin(), seen.end(), true), 20) << "a spread of indices, " << c.colours;
  }
}

// What qortool png writes is what the program's own snapshot shows, byte for byte.
void ShowAndSnap() { ShowMirroredPicture(picturePath); }
void ShowFullAndSnap() { ShowFullFramePicture(picturePath); }

TEST(Qortool, PngEqualsTheProgramsSnapshot) {
  struct Case {
    const char* file;
    bool full;
    int preset;
  };
  // Each preset from 1 to 4 is used once, and each of the two loaders twice.
  for (const Case& c : {Case{"Man.qor", true, 1}, Case{"Seahorse.qor", true, 2}, Case{"Jul3.qor", false, 4},
                        Case{"Jul6.qor", false, 3}}) {
    test::TempDir dir;
    picturePath = std::string(MORVETH_DATA_DIR) + "/" + c.file;
    // The preset's digit is typed before the snapshot is taken, and the same number goes to
    // --palette below, so both pictures use one palette. For Man.qor the script is "1<snap
    // shown>X".
    const std::string script = std::to_string(c.preset) + "<snap shown>X";
    ASSERT_EQ(test::RunHeadless(script, c.full ? ShowFullAndSnap : ShowAndSnap, dir.path()), 0);
    const auto run = Qortool({"png", picturePath, c.full ? "--full" : "--mirrored", "--palette",
                              std::to_string(c.preset), "-o", "exported.png"},
                             dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The snapshot also says how it was reached; the picture is the same to the byte.
    EXPECT_TRUE(test::ReadFile(dir / "exported.png") == test::WithoutTextChunks(test::ReadFile(dir / "shown.png")))
        << c.file;
  }
}

TEST(Qortool, CatalogueWritesTheStandardSet) {
  test::TempDir dir;
  // No --recipes is given, so the tool's own recipes are used. The folder `set` does not exist
  // yet; the tool has to make it.
  const auto run = Qortool({"catalogue", (dir / "set").string()}, dir.path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The two text files and the seventeen pictures, each compared byte for byte with the copy in
  // the data folder.
  for (const char* name : {"MAN.TXT", "JUL.TXT", "Man.qor", "Electric.qor", "Seahorse.qor", "Buds.qor", "Whirlpol.qor",
                           "Seaspirl.qor", "Filigree.qor", "What.qor", "Jul0.qor", "Jul1.qor", "Jul2.qor", "Jul3.qor",
                           "Jul4.qor", "Jul5.qor", "Jul6.qor", "Jul7.qor", "Jul8.qor"}) {
    EXPECT_EQ(test::ReadFile(dir / "set" / name), test::ReadFile(std::filesystem::path(MORVETH_DATA_DIR) / name))
        << name;
  }
}

// Runs qortool in `dir` where no thread can be started: a user (nobody, when we are root) that
// may have no more processes than it has. Returns the exit status, -77 when the limit does not
// hold here, or -78 when nobody cannot reach `dir`.
int QortoolWithoutThreads(const std::vector<std::string>& arguments, const std::filesystem::path& dir) {
  // A copy in `dir`, which nobody may enter: the build's own may lie where nobody cannot reach
  // (a checkout in root's home).
  const std::filesystem::path copy = dir / "qortool";
  std::filesystem::copy_file(QORTOOL_BINARY, copy, std::filesystem::copy_options::overwrite_existing);
  // Others need read and execute rights, because the child runs the copy after it has stopped
  // being root.
  std::filesystem::permissions(copy, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                         std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                         std::filesystem::perms::others_exec);
  // argv points into these strings, so `words` must be complete before the pointers are taken and
  // must not change after that. Everything that allocates is done before the fork.
  std::vector<std::string> words = {copy.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  // LeakSanitizer needs a thread of its own to look for leaks at the end: not here.
  std::vector<std::string> variables;
  // ASAN_OPTIONS is left out of the copy so that the extended one added below is the only one the
  // child sees.
  for (char** v = environ; *v != nullptr; ++v) {
    if (std::string(*v).rfind("ASAN_OPTIONS=", 0) != 0) variables.emplace_back(*v);
  }
  const char* asan = std::getenv("ASAN_OPTIONS");
  // Options already set are kept and detect_leaks=0 goes last, where it overrides an earlier
  // value. If none were set, the value is just ":detect_leaks=0".
  variables.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0");
  std::vector<char*> envp;
  for (std::string& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  const std::string errPath = (dir / "stderr").string();
  const pid_t pid = fork();
  if (pid == 0) {
    // The group is changed first: once the user is no longer root, setgid would be refused. Root
    // has to be given up at all because the process limit does not bind it.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
    // Tested after the change of user, so the answer is the one for nobody and not for root.
    if (access(argv[0], X_OK) != 0) _exit(78);  // a folder above `dir` that nobody cannot enter
    const rlimit none{0, 0};
    // The limit stays in force across execve, so it also binds the tool started below.
    if (setrlimit(RLIMIT_NPROC, &none) != 0) _exit(126);
    pthread_t thread;
    // A trial thread shows whether the limit works here. If it starts, the test would prove
    // nothing, and 77 reports that.
    if (pthread_create(
            &thread, nullptr, [](void*) -> void* { return nullptr; }, nullptr) == 0)
      _exit(77);
    // Opened as the new user, so `dir` must let others create files in it; the test below opens it
    // up with chmod.
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (err < 0 || dup2(err, 2) < 0 || chdir(dir.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  // A failed fork or wait, or a child ended by a signal, gives -1.
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  // These two are negated so that the caller can tell a reason to skip from a result. 126 and 127
  // from failed set-up pass through unchanged and fail the test.
  if (WEXITSTATUS(status) == 77 || WEXITSTATUS(status) == 78) return -WEXITSTATUS(status);
  return WEXITSTATUS(status);
}

// Threads are a help, not a need: where none can be started, the calling thread does all the
// work and the picture is the same.
TEST(Qortool, CarriesOnWhenNoThreadCanBeStarted) {
  test::TempDir dir;
  // A TempDir is open to its owner only, so without this nobody could neither enter it nor write
  // limited.qor there.
  chmod(dir.path().c_str(), 0777);
  const std::vector<std::string> job = {"julia", "--c=-0.8,0.156", "--width", "3.4", "--iterations", "300"};
  auto normal = job, limited = job;
  normal.insert(normal.end(), {"--threads", "4", "-o", "normal.qor"});
  limited.insert(limited.end(), {"--threads", "4", "-o", "limited.qor"});
  ASSERT_EQ(Qortool(normal, dir.path()).exitCode, 0);
  // The same four threads are asked for as in the normal run, so only the process limit differs.
  const int status = QortoolWithoutThreads(limited, dir.path());
  if (status == -77) GTEST_SKIP() << "threads can still be started under RLIMIT_NPROC here";
  if (status == -78)
    GTEST_SKIP() << "the user nobody cannot enter the temporary folder " << dir.path()
                 << " (TMPDIR): a folder above it is closed";
  EXPECT_EQ(status, 0) << test::ReadFile(dir / "stderr");
  // The tool must fall back silently: even a warning would fail the test.
  EXPECT_EQ(test::ReadFile(dir / "stderr"), "");
  EXPECT_TRUE(test::ReadFile(dir / "limited.qor") == test::ReadFile(dir / "normal.qor"));
}

// One bad call and what must come of it. Tests run in a fresh folder, so the file names in
// `arguments` and `recipes` are relative to it.
struct ErrorCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string recipes;  // written to r.recipes when not empty
  int exitCode;
  std::string message;  // part of the one line on standard error
};

// googletest finds this by the type of its argument and shows the case's name in place of the raw
// bytes of the struct.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

// Must stay above kErrors, which uses it: constants in one source file are initialised from top to
// bottom.
const std::string kGoodJulia = "Jul0.qor julia c=0,1 width=3\n";

const std::vector<ErrorCase> kErrors = {
    {"NoSubcommand", {}, "", 64, "subcommand"},
    {"MissingOutput", {"mandelbrot", "--centre", "0,0", "--width", "3"}, "", 64, "--output"},
    {"CentreNotAPair",
     {"mandelbrot", "--centre", "0.5", "--width", "3", "-o", "x.qor"},
     "",
     64,
     "--centre: expected RE,IM"},
    {"CentreNotNumbers", {"mandelbrot", "--centre", "a,b", "--width", "3", "-o", "x.qor"}, "", 64, "--centre"},
    {"WidthZero", {"mandelbrot", "--centre", "0,0", "--width", "0", "-o", "x.qor"}, "", 64, "--width"},
    {"WidthNotFinite", {"julia", "--c", "0,0", "--width", "inf", "-o", "x.qor"}, "", 64, "--width"},
    {"MandelbrotIterationsAbove200",
     {"mandelbrot", "--centre", "0,0", "--width", "3", "--iterations", "201", "-o", "x.qor"},
     "",
     64,
     "--iterations: expected a whole number 1..200"},
    {"JuliaColoursOutOfRange",
     {"julia", "--c", "0,0", "--width", "3", "--colours", "256,1", "-o", "x.qor"},
     "",
     64,
     "--colours"},
    {"MandelbrotColoursNotAPair",
     {"mandelbrot", "--centre", "0,0", "--width", "3", "--colours", "7", "-o", "x.qor"},
     "",
     64,
     "--colours: expected FIRST,STEP"},
    {"MandelbrotInsideNotAnIndex",
     {"mandelbrot", "--centre", "0,0", "--width", "3", "--inside", "256", "-o", "x.qor"},
     "",
     64,
     "--inside"},
    {"RecipeMandelbrotColoursBad",
     {"catalogue", "out", "--recipes", "r.recipes"},
     "Man.qor mandelbrot centre=0,0 width=3 colours=1,300\n",
     64,
     "r.recipes:1: colours=: expected FIRST,STEP"},
    {"JuliaInsideNotAnIndex",
     {"julia", "--c", "0,0", "--width", "3", "--inside", "-1", "-o", "x.qor"},
     "",
     64,
     "--inside"},
    {"PngWithoutLoader", {"png", "in.qor", "-o", "x.png"}, "", 64, "exactly one of --full and --mirrored"},
    {"PngWithBothLoaders", {"png", "in.qor", "--full", "--mirrored", "-o", "x.png"}, "", 64, "exactly one"},
    {"PngPalette5", {"png", "in.qor", "--full", "--palette", "5", "-o", "x.png"}, "", 64, "--palette"},
    {"PngMissingPicture", {"png", "absent.qor", "--full", "-o", "x.png"}, "", 66, "absent.qor: file not found"},
    {"PngBadToken", {"png", "bad.qor", "--mirrored", "-o", "x.png"}, "", 65, "run-time error 106"},
    {"RecipesMissing", {"catalogue", "out", "--recipes", "none.recipes"}, "", 64, "cannot read recipes"},
    {"RecipeUnknownKind",
     {"catalogue", "out", "--recipes", "r.recipes"},
     "# set\n\nMan.qor newton centre=0,0 width=3\n",
     64,
     "r.recipes:3: unknown kind 'newton'"},
    {"RecipeUnknownKey",
     {"catalogue", "out", "--recipes", "r.recipes"},
     "Man.qor mandelbrot centre=0,0 width=3 zoom=2\n",
     64,
     "r.recipes:1: unknown key 'zoom'"},
    {"RecipeMissingWidth",
     {"catalogue", "out", "--recipes", "r.recipes"},
     kGoodJulia + "Man.qor mandelbrot centre=0,0\r\n",
     64,
     "r.recipes:2: missing width="},
    {"RecipeBadNumber",
     {"catalogue", "out", "--recipes", "r.recipes"},
     "Man.qor mandelbrot centre=0,0 width=3x\n",
     64,
     "r.recipes:1: width=: expected a width above 0"},
    {"RecipeKeyTwice",
     {"catalogue", "out", "--recipes", "r.recipes"},
     "Man.qor mandelbrot centre=0,0 width=3 width=4\n",
     64,
     "r.recipes:1: key 'width' given twice"},
    {"RecipeNotAPair",
     {"catalogue", "out", "--recipes", "r.recipes"},
     "Man.qor mandelbrot centre width=3\n",
     64,
     "r.recipes:1: expected KEY=VALUE, got 'centre'"},
    {"RecipeBadName",
     {"catalogue", "out", "--recipes", "r.recipes"},
     "../Man.qor mandelbrot centre=0,0 width=3\n",
     64,
     "r.recipes:1: '../Man.qor' is not a picture file name"},
    {"RecipeTwice",
     {"catalogue", "out", "--recipes", "r.recipes"},
     kGoodJulia + kGoodJulia,
     64,
     "r.recipes:2: Jul0.qor has a recipe already"},
    {"RecipeWrongKind",
     {"catalogue", "out", "--recipes", "r.recipes"},
     "Jul0.qor mandelbrot centre=0,0 width=3\n",
     64,
     "r.recipes:1: Jul0.qor must be a julia picture"},
    {"RecipeNotStandard",
     {"catalogue", "out", "--recipes", "r.recipes"},
     "Extra.qor mandelbrot centre=0,0 width=3\n",
     64,
     "r.recipes:1: Extra.qor is not one of the seventeen"},
    {"RecipeSetIncomplete", {"catalogue", "out", "--recipes", "r.recipes"}, kGoodJulia, 64, "no recipe for Man.qor"},
};

// Holds no state; it only ties the tests below to their ErrorCase parameter.
class QortoolErrorTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(QortoolErrorTest, OneLineAndTheExitCode) {
  const ErrorCase& c = GetParam();
  test::TempDir dir;
  test::WriteFile(dir / "in.qor", "5 3\r\n");
  // The first record is good and the second has a word for its colour, so the error appears only
  // while reading. PngBadToken uses this file.
  test::WriteFile(dir / "bad.qor", "5 3\r\nfive 3\r\n");
  // Cases without recipes get no file. RecipesMissing names none.recipes, which is not created
  // here.
  if (!c.recipes.empty()) test::WriteFile(dir / "r.recipes", c.recipes);
  const auto run = Qortool(c.arguments, dir.path());
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  // Searching backwards from position 0 can match only at the very start, so this means "begins
  // with".
  EXPECT_EQ(run.err.rfind("qortool: ", 0), 0u) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  // The catalogue cases name `out` as their folder. It must not exist afterwards, so the recipes
  // have to be checked in full before the folder is made, even when the first line is good.
  EXPECT_FALSE(std::filesystem::exists(dir / "out")) << "nothing written";
}

// The case name becomes part of the test's name, so it must be unique in the table and made of
// letters and digits, without blanks or dashes.
INSTANTIATE_TEST_SUITE_P(Errors, QortoolErrorTest, testing::ValuesIn(kErrors),
                         [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

}  // namespace
