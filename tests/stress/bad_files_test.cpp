// Hostile picture and catalogue files, each with its defined outcome: the exit code and what
// the screen shows. Files that change while the program runs are changed at a key read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/backends/headless/headless_backend.h"
#include "platform/backends/headless/key_script.h"
#include "platform/machine/backend.h"
#include "platform/machine/forwarding_backend.h"
#include "platform/machine/platform.h"
#include "platform/runtime/console.h"
#include "shell/catalogues.h"
#include "stress_support.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// The headless backend, with something done to the files just after the n-th key is read.
class FaultAtKey final : public platform::ForwardingBackend {
 public:
  FaultAtKey(std::unique_ptr<platform::Backend> inner, int key, std::function<void()> fault)
      : ForwardingBackend(std::move(inner)), key_(key), fault_(std::move(fault)) {}
  int TakeKeyCode() override {
    const int code = ForwardingBackend::TakeKeyCode();
    if (--key_ == 0 && fault_) fault_();
    return code;
  }

 private:
  int key_;
  std::function<void()> fault_;
};

// Runs the catalogue in `folder` under these keys, with `fault` done after key `faultKey`.
int RunCatalogue(const fs::path& folder, std::string_view keys, void (*catalogue)(), int faultKey = 0,
                 std::function<void()> fault = {}) {
  platform::headless::KeyScriptError error;
  bool ok = false;
  auto items = platform::headless::ParseKeyScript(keys, error, ok);
  EXPECT_TRUE(ok) << error.message;
  const fs::path before = fs::current_path();
  fs::current_path(folder);
  platform::ResetVideoHardware();
  ResetConsole();
  FaultAtKey backend(platform::headless::MakeHeadlessBackend(std::move(items), folder), faultKey, std::move(fault));
  int code = 0;
  {
    const platform::BackendInstalled installed(&backend);
    code = platform::RunProgram(catalogue);
  }
  fs::current_path(before);
  return code;
}

std::string Repeat(std::string_view text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

std::string Garbage(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& b : bytes) b = static_cast<char>(random());
  bytes[0] = '\xff';  // not a digit, not a separator: the first token is no number
  return bytes;
}

struct Pixel {
  int x, y, index;
};

struct PictureCase {
  const char* name;
  std::function<void(const fs::path& folder)> make;  // makes "Man.qor" (or not) in the folder
  std::string keys;                                  // in the Mandelbrot catalogue
  int exitCode;
  std::vector<Pixel> pixels;  // on the screen at the end
  int faultKey = 0;
  std::function<void(const fs::path& folder)> fault = {};
};

void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

// The case's records are drawn from the bottom row, clear of the top row where a run-time
// error is written: 199 rows of nothing come first.
void WritePicture(const fs::path& path, std::string_view records) {
  test::WriteFile(path, "200 32767\r\n200 31112\r\n" + std::string(records));
}

std::function<void(const fs::path&)> Picture(std::string records, std::string name = "Man.qor") {
  return [records, name](const fs::path& folder) { WritePicture(folder / name, records); };
}

const std::vector<PictureCase> kPictureCases = {
    {"BinaryGarbage", Picture(Garbage(65536, 1)), "a", 106, {}},
    {"DirectoryUnderItsName", [](const fs::path& f) { fs::create_directory(f / "Man.qor"); }, "a", 5, {}},
    {"NoReadPermission",
     [](const fs::path& f) {
       test::WriteFile(f / "Man.qor", "5 3\r\n");
       chmod((f / "Man.qor").c_str(), 0);
     },
     "a",
     5,
     {}},
    {"VanishesAfterTheCatalogueIsShown",
     Picture("5 3\r\n"),
     "a",
     2,
     {},
     1,
     [](const fs::path& f) { fs::remove(f / "Man.qor"); }},
    {"ReplacedByAFolderAfterTheCatalogueIsShown",
     Picture("5 3\r\n"),
     "a",
     5,
     {},
     1,
     [](const fs::path& f) {
       fs::remove(f / "Man.qor");
       fs::create_directory(f / "Man.qor");
     }},
    // Only the first 32 characters of a token count.
    {"TokenOf10000Zeros", Picture(std::string(10000, '0') + " 3\r\n"), "a", 0, {{0, 199, 1}, {2, 199, 1}, {3, 199, 0}}},
    {"TokenOf10000Nines", Picture(std::string(10000, '9') + " 3\r\n"), "a", 106, {}},
    {"TokenOf10000WithANumberFirst",
     Picture(std::string(31, '0') + "7" + std::string(9968, 'x') + " 2\r\n"),
     "a",
     0,
     {{1, 199, 8}, {2, 199, 0}}},
    {"CountOf10000Characters", Picture("4 " + std::string(9998, '0') + "2\r\n"), "a", 0, {{0, 199, 0}}},
    {"NulBytesSeparate",
     Picture(std::string("5\0\0"
                         "3\0\r\n\0\0"
                         "6 1\r\n",
                         14)),
     "a",
     0,
     {{2, 199, 6}, {3, 199, 7}}},
    {"EndsInsideTheCount", Picture("5 3\r\n7 1"), "a", 0, {{2, 199, 6}, {3, 199, 8}}},
    {"EndsAfterTheColour", Picture("5 3\r\n7"), "a", 0, {{2, 199, 6}, {3, 199, 0}}},
    {"EndsInsideAHexToken", Picture("5 3\r\n$"), "a", 106, {}},
    {"EndsAfterASign", Picture("5 3\r\n7 -"), "a", 106, {}},
    {"NameInOtherLetterCase", Picture("5 3\r\n", "MAN.QOR"), "a", 0, {{2, 199, 6}}},
    {"ExactNameBeforeOtherCases",
     [](const fs::path& f) {
       WritePicture(f / "Man.qor", "5 3\r\n");
       WritePicture(f / "MAN.QOR", "9 3\r\n");
     },
     "a",
     0,
     {{2, 199, 6}}},
    {"TwoOtherCasesAndNoExactName",
     [](const fs::path& f) {
       test::WriteFile(f / "man.qor", "5 3\r\n");
       test::WriteFile(f / "MAN.QOR", "9 3\r\n");
     },
     "a",
     2,
     {}},
    // Opening does not wait for a writer: a FIFO without one is an empty file.
    {"FifoWithoutAWriter",
     [](const fs::path& f) { mkfifo((f / "Man.qor").c_str(), 0600); },
     "a",
     0,
     {{0, 0, 0}, {0, 199, 0}}},
};

class HostilePicture : public testing::TestWithParam<PictureCase> {};

TEST_P(HostilePicture, HasItsDefinedOutcome) {
  const PictureCase& c = GetParam();
  if (c.name == std::string("NoReadPermission") && geteuid() == 0) {
    GTEST_SKIP() << "running as root, which reads every file whatever its permissions";
  }
  test::TempDir folder;
  test::WriteFile(folder / "MAN.TXT", "A  the picture\r\nX  back\r\n");
  c.make(folder.path());
  std::function<void()> fault;
  if (c.fault) fault = [&] { c.fault(folder.path()); };
  // After the picture, X leaves the palette menu and X the catalogue.
  const int code = RunCatalogue(folder.path(), c.keys + "<snap picture>xx", MandelbrotCatalogue, c.faultKey, fault);
  EXPECT_EQ(code, c.exitCode);
  if (c.exitCode != 0) {
    // The stop happens on the graphics screen, where the message is written.
    EXPECT_EQ(platform::video.mode.load(), platform::VideoMode::Graphics);
    return;
  }
  const std::string vga = test::ReadFile(folder / "picture.vga");
  ASSERT_EQ(vga.size(), 64000u);
  for (const Pixel& p : c.pixels)
    EXPECT_EQ(static_cast<unsigned char>(vga[p.y * 320 + p.x]), p.index) << "pixel " << p.x << "," << p.y;
}

INSTANTIATE_TEST_SUITE_P(Files, HostilePicture, testing::ValuesIn(kPictureCases),
                         [](const testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.name); });

struct CatalogueCase {
  const char* name;
  std::function<void(const fs::path& folder)> make;  // makes "MAN.TXT" (or not)
  std::string keys;
  int exitCode;
  std::vector<std::string> rows;  // the first rows of the screen at the snapshot "shown"
  int faultKey = 0;
  std::function<void(const fs::path& folder)> fault = {};
};

void PrintTo(const CatalogueCase& c, std::ostream* os) { *os << c.name; }

std::function<void(const fs::path&)> Text(std::string bytes, std::string name = "MAN.TXT") {
  return [bytes, name](const fs::path& folder) { test::WriteFile(folder / name, bytes); };
}

std::string Row(std::string_view text) { return std::string(text) + std::string(80 - text.size(), ' '); }

const std::vector<CatalogueCase> kCatalogueCases = {
    {"Missing", [](const fs::path&) {}, "x", 2, {}},
    {"Directory", [](const fs::path& f) { fs::create_directory(f / "MAN.TXT"); }, "x", 5, {}},
    {"NoReadPermission",
     [](const fs::path& f) {
       test::WriteFile(f / "MAN.TXT", "A\r\n");
       chmod((f / "MAN.TXT").c_str(), 0);
     },
     "x",
     5,
     {}},
    // An unlisted key shows the catalogue again: by then the file is gone.
    {"VanishesBetweenShowings",
     Text("A  the picture\r\n"),
     "z",
     2,
     {},
     1,
     [](const fs::path& f) { fs::remove(f / "MAN.TXT"); }},
    {"ReplacedByAFolderBetweenShowings",
     Text("A  the picture\r\n"),
     "z",
     5,
     {},
     1,
     [](const fs::path& f) {
       fs::remove(f / "MAN.TXT");
       fs::create_directory(f / "MAN.TXT");
     }},
    {"VanishesWhileAPictureIsShown",
     Text("A  the picture\r\n"),
     "a<snap picture>x",
     2,
     {},
     1,
     [](const fs::path& f) { fs::remove(f / "MAN.TXT"); }},
    {"BinaryGarbageIsShown", Text(Garbage(20000, 2)), "<snap shown>x", 0, {}},
    {"LineOf10000Characters",
     Text(std::string(10000, 'w') + "\r\nnext\r\n"),
     "<snap shown>x",
     0,
     {std::string(80, 'w'), Row(""), Row("next")}},
    {"NulBytesAreCharacters", Text(std::string("a\0b\r\n", 5)), "<snap shown>x", 0, {Row("a b")}},
    {"EndsInsideALine",
     Text("first\r\nsecond without end"),
     "<snap shown>x",
     0,
     {Row("first"), Row("second without end")}},
    {"NameInOtherLetterCase", Text("lower\r\n", "man.txt"), "<snap shown>x", 0, {Row("lower")}},
    {"TwoOtherCasesAndNoExactName",
     [](const fs::path& f) {
       test::WriteFile(f / "man.txt", "1\r\n");
       test::WriteFile(f / "Man.txt", "2\r\n");
     },
     "x",
     2,
     {}},
    {"FifoWithoutAWriter",
     [](const fs::path& f) { mkfifo((f / "MAN.TXT").c_str(), 0600); },
     "<snap shown>x",
     0,
     {Row(""), Row("")}},
};

class HostileCatalogue : public testing::TestWithParam<CatalogueCase> {};

TEST_P(HostileCatalogue, HasItsDefinedOutcome) {
  const CatalogueCase& c = GetParam();
  if (c.name == std::string("NoReadPermission") && geteuid() == 0) {
    GTEST_SKIP() << "running as root, which reads every file whatever its permissions";
  }
  test::TempDir folder;
  test::WriteFile(folder / "Man.qor", "5 3\r\n");
  c.make(folder.path());
  std::function<void()> fault;
  if (c.fault) fault = [&] { c.fault(folder.path()); };
  EXPECT_EQ(RunCatalogue(folder.path(), c.keys, MandelbrotCatalogue, c.faultKey, fault), c.exitCode);
  if (c.exitCode != 0) {
    // The catalogue's own file fails on the text screen, with the message at the cursor.
    EXPECT_EQ(platform::video.mode.load(), platform::VideoMode::Text);
    const auto rows = test::SnapshotRows(folder.path(), "exit");
    ASSERT_FALSE(rows.empty());
    bool message = false;
    for (const auto& row : rows)
      message |= row.starts_with("Runtime error 00" + std::to_string(c.exitCode) + " at 0001:");
    EXPECT_TRUE(message);
    return;
  }
  const auto rows = test::SnapshotRows(folder.path(), "shown");
  ASSERT_EQ(rows.size(), 25u);
  for (std::size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(rows[i], c.rows[i]) << "row " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(Files, HostileCatalogue, testing::ValuesIn(kCatalogueCases),
                         [](const testing::TestParamInfo<CatalogueCase>& info) {
                           return std::string(info.param.name);
                         });

// A large file of runs, read by the program as a process: memory stays that of a small file,
// and the last run lands where the 16-bit counters put it. MORVETH_STRESS_SCALE makes it
// larger; bench/stress-report takes it to a gigabyte and times it.
TEST(LargePicture, ReadInConstantMemory) {
  constexpr std::string_view kRecord = "200 32767\r\n";
  const long target = stress::Scaled(50L << 20, 1L << 20);
  // Find a number of records after which the position is on the screen, with room for 3.
  long records = target / static_cast<long>(kRecord.size());
  auto position = [](long n) {
    const unsigned long long samples = static_cast<unsigned long long>(n) * 32767ull;
    return std::pair<int, int>(static_cast<int>(samples % 321), static_cast<int>((samples / 321) % 65536));
  };
  while (position(records).second >= 200 || position(records).first > 317) ++records;
  const auto [x, y] = position(records);

  test::TempDir smallFolder, largeFolder;
  test::WriteFile(smallFolder / "MAN.TXT", "A\r\n");
  test::WriteFile(largeFolder / "MAN.TXT", "A\r\n");
  test::WriteFile(smallFolder / "Man.qor", "5 3\r\n8 3\r\n");
  const fs::path large = largeFolder / "Man.qor";
  {
    std::ofstream out(large, std::ios::binary);
    const std::string block = Repeat(kRecord, 10000);
    for (long n = records; n > 0; n -= 10000)
      out << (n >= 10000 ? block : Repeat(kRecord, static_cast<std::size_t>(n)));
    out << "8 3\r\n";
  }
  ASSERT_EQ(static_cast<long>(fs::file_size(large)), records * static_cast<long>(kRecord.size()) + 5);

  auto show = [](const test::TempDir& folder) {
    return stress::RunWatched(
        {"--headless", "--keys", "<Enter>ma<snap picture>xxx", "--snapshots", folder.path().string()}, folder.path(),
        600);
  };
  const auto small = show(smallFolder);
  const auto run = show(largeFolder);
  EXPECT_EQ(small.exitCode, 0) << small.err;
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The same program, the same screens: only what the file takes could differ.
  EXPECT_LE(run.peakKb, small.peakKb + 1024) << "a file of " << fs::file_size(large) << " bytes";
  const std::string vga = test::ReadFile(largeFolder / "picture.vga");
  ASSERT_EQ(vga.size(), 64000u);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(vga[y * 320 + x + i], 9) << "sample " << i << " of the last run at " << x << "," << y;
  EXPECT_EQ(vga[y * 320 + x + 3], 0);
}

}  // namespace

namespace {

// The same as the table's permission cases, but as a process: run as root, the program is
// started as the user "nobody", to whom a file without read permission is closed.
TEST(NoReadPermission, IsAccessDeniedForAnyUser) {
  const bool root = geteuid() == 0;
  if (root && !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "running as root without setpriv to run as another user";
  for (const char* file : {"MAN.TXT", "Man.qor"}) {
    test::TempDir folder;
    fs::permissions(folder.path(), fs::perms::all);
    test::WriteFile(folder / "MAN.TXT", "A\r\n");
    test::WriteFile(folder / "Man.qor", "5 3\r\n");
    fs::permissions(folder / file, fs::perms::none);
    std::vector<std::string> arguments = {"--headless", "--keys", "<Enter>ma", "--snapshots", folder.path().string()};
    const auto result =
        root ? test::RunProcess(
                   "/usr/bin/setpriv",
                   [&] {
                     std::vector<std::string> a = {"--reuid=65534", "--regid=65534", "--clear-groups", MORVETH_BINARY};
                     a.insert(a.end(), arguments.begin(), arguments.end());
                     return a;
                   }(),
                   folder.path())
             : test::RunMorveth(arguments, folder.path());
    EXPECT_EQ(result.exitCode, 5) << file << ": " << result.err;
    EXPECT_TRUE(result.err.starts_with("Runtime error 005 at ")) << file << ": " << result.err;
  }
}

}  // namespace
