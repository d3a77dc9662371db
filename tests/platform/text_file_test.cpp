#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/backends/headless/headless_backend.h"
#include "platform/machine/platform.h"
#include "platform/runtime/text_file.h"
#include "test_support.h"

namespace {

// What the bodies read, and from where.
std::string gPath;
std::vector<std::string> gSeen;

void Finish() { platform::EndProgram(0, platform::EndReason::Normal); }

// Runs `body` on a file holding `bytes`; returns the exit code.
int WithFile(const std::string& bytes, void (*body)()) {
  test::TempDir dir;
  gPath = (dir / "f.txt").string();
  test::WriteFile(gPath, bytes);
  gSeen.clear();
  return test::RunHeadless("", body);
}

void ReadAllIntegers() {
  TextFile f;
  OpenText(f, gPath);
  while (!EndOfText(f)) gSeen.push_back(std::to_string(ReadInteger(f)));
  CloseText(f);
  Finish();
}

void ReadRecords() {  // two integers and the rest of the line, as the picture files are read
  TextFile f;
  OpenText(f, gPath);
  do {
    const int a = ReadInteger(f);
    const int b = ReadInteger(f);
    EndLine(f);
    gSeen.push_back(std::to_string(a) + "," + std::to_string(b));
  } while (!EndOfText(f));
  CloseText(f);
  Finish();
}

void ReadLines() {  // lines of at most 80 characters, as the catalogues are read
  TextFile f;
  OpenText(f, gPath);
  while (!EndOfText(f)) {
    gSeen.push_back(ReadTextLine(f, 80));
    EndLine(f);
  }
  CloseText(f);
  Finish();
}

struct FileCase {
  std::string name;
  std::string bytes;
  void (*body)();
  int exitCode;
  std::vector<std::string> seen;
};

TEST(TextFile, ReadsTokensLinesAndRecords) {
  const std::string longLine(100, 'a');
  const FileCase cases[] = {
      {"integers across lines", "1 2\r\n  3\t-4\r\n$10\r\n", ReadAllIntegers, 0, {"1", "2", "3", "-4", "16", "0"}},
      {"only blanks left read as 0", "5\r\n \r\n\r\n", ReadAllIntegers, 0, {"5", "0"}},
      {"a bad token", "5 12abc\r\n", ReadAllIntegers, 106, {"5"}},
      {"first 32 characters count", std::string(31, '0') + "7x\r\n", ReadAllIntegers, 0, {"7", "0"}},
      {"low 16 bits", "70000 -1 $FFFFFFFF\r\n", ReadAllIntegers, 0, {"4464", "-1", "-1", "0"}},
      {"ctrl-z ends a token",
       "12\x1a"
       "34",
       ReadAllIntegers,
       0,
       {"12"}},
      {"records", "5 3 rest\r\n7 2\r\n", ReadRecords, 0, {"5,3", "7,2"}},
      {"one token, count on the next line", "5\r\n3 skipped\r\n7 2\r\n", ReadRecords, 0, {"5,3", "7,2"}},
      {"bare line feeds are no line end", "5 3\n7 2\n9 9\n", ReadRecords, 0, {"5,3"}},
      {"ctrl-z mid-record",
       "5 3\r\n\x1a"
       "7 2\r\n",
       ReadRecords,
       0,
       {"5,3"}},
      {"ctrl-z after a colour", "5 \x1a 3\r\n", ReadRecords, 0, {"5,0"}},
      {"blank lines at the end", "5 3\r\n\r\n\r\n", ReadRecords, 0, {"5,3", "0,0"}},
      {"blank lines between records", "5 3\r\n\r\n\r\n7 2\r\n", ReadRecords, 0, {"5,3", "7,2"}},
      {"empty file", "", ReadRecords, 0, {"0,0"}},
      {"lines", "ab\r\ncd\r\n", ReadLines, 0, {"ab", "cd"}},
      {"CR alone ends a line", "ab\rcd", ReadLines, 0, {"ab", "cd"}},
      {"long lines are cut at 80", longLine + "\r\nz\r\n", ReadLines, 0, {std::string(80, 'a'), "z"}},
      {"a bare-LF file is one line", "ab\ncd\nef\n", ReadLines, 0, {"ab\ncd\nef\n"}},
      {"text after ctrl-z is not read",
       "ab\r\ncd\x1a"
       "ef\r\ngh\r\n",
       ReadLines,
       0,
       {"ab", "cd"}},
      {"empty catalogue", "", ReadLines, 0, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WithFile(c.bytes, c.body), c.exitCode) << c.name;
    EXPECT_EQ(gSeen, c.seen) << c.name;
  }
}

TEST(TextFile, AFileLargerThanAnyBufferIsReadToItsEnd) {
  std::string bytes;
  long long expected = 0;
  for (int i = 0; i < 200000; ++i) {
    bytes += std::to_string(i % 300) + " 1\r\n";
    expected += i % 300;
  }
  static long long sum;
  static int records;
  sum = 0;
  records = 0;
  EXPECT_EQ(WithFile(bytes,
                     [] {
                       TextFile f;
                       OpenText(f, gPath);
                       do {
                         sum += ReadInteger(f);
                         ReadInteger(f);
                         EndLine(f);
                         ++records;
                       } while (!EndOfText(f));
                       CloseText(f);
                       Finish();
                     }),
            0);
  EXPECT_EQ(records, 200000);
  EXPECT_EQ(sum, expected);
}

// Numbers and line ends are read from the buffer directly when they lie within it and by the
// full rules when they reach its edge: every piece of a file gives the same reads wherever the
// edge falls in it. The pieces are moved across the edge behind blanks, which the first read
// passes over.
TEST(TextFile, ReadsTheSameWhereverTheBufferEnds) {
  struct Piece {
    std::string bytes;
    void (*body)();
  };
  const Piece pieces[] = {
      {"123 45\r\n6 7\r\n", ReadRecords},
      {"123456789 987654321\r\n", ReadRecords},    // the longest plain token
      {"1234567890 2147483647\r\n", ReadRecords},  // too long for the quick way
      {"2147483648 1\r\n", ReadRecords},           // a number that is not one
      {"-7 +8 $1F -$1f\r\n9 9\r\n", ReadAllIntegers},
      {"12abc 1\r\n", ReadRecords},
      {std::string(31, '0') + "7x 5\r\n", ReadRecords},  // only the first 32 characters count
      {"5 3 rest of the line\r\n7 2\r\n", ReadRecords},
      {"5 3\r7 2\n\r\n8 1\r\n", ReadRecords},
      {"5\r\n3 9\r\n", ReadRecords},
      {"5 3\r\n\x1a"
       "7 2\r\n",
       ReadRecords},
      {"5 \x1a 3\r\n", ReadRecords},
      {"56\x1a"
       "78",
       ReadAllIntegers},
      {"5 3\r\n\r\n\r\n", ReadRecords},
      {"5 3\n7 2\n", ReadRecords},
      {"\t1\x01"
       "2\x7f 3\x80\r\n",
       ReadAllIntegers},
  };
  for (const Piece& piece : pieces) {
    const int exitCode = WithFile(piece.bytes, piece.body);
    const std::vector<std::string> seen = gSeen;
    for (std::size_t before = 0; before <= piece.bytes.size() + 1; ++before) {
      const std::string bytes = std::string(kTextFileBufferSize - before, ' ') + piece.bytes;
      EXPECT_EQ(WithFile(bytes, piece.body), exitCode) << testing::PrintToString(piece.bytes) << ", " << before;
      EXPECT_EQ(gSeen, seen) << testing::PrintToString(piece.bytes) << ", " << before << " before the edge";
    }
  }
}

TEST(TextFile, OpenFailuresAreRunTimeErrors) {
  test::TempDir dir;
  test::WriteFile(dir / "Man.qor", "1 1\r\n");
  test::WriteFile(dir / "locked.qor", "1 1\r\n");
  chmod((dir / "locked.qor").c_str(), 0);
  std::filesystem::create_directory(dir / "folder.qor");
  test::WriteFile(dir / "twin.qor", "");
  test::WriteFile(dir / "TWIN.qor", "");
  struct Case {
    std::string name;
    int exitCode;
  };
  std::vector<Case> cases = {
      {"Man.qor", 0},     {"MAN.QOR", 0},  // another case of a unique file
      {"missing.qor", 2}, {"nowhere/missing.qor", 3},
      {"Man.qor/x", 3},                     // a file where a folder should be
      {"folder.qor", 5},  {"Twin.qor", 2},  // two case-blind matches: neither is taken
  };
  if (geteuid() != 0) cases.push_back({"locked.qor", 5});  // root reads everything
  for (const auto& c : cases) {
    gPath = (dir / c.name).string();
    const int code = test::RunHeadless("", [] {
      TextFile f;
      OpenText(f, gPath);
      CloseText(f);
      Finish();
    });
    EXPECT_EQ(code, c.exitCode) << c.name;
  }
}

TEST(TextFile, TheRunTimeErrorNamesNumberAndLocation) {
  test::TempDir dir;
  const auto result = test::RunMorveth(
      {"--headless", "--dir", dir.path().string(), "--keys", "<Enter>m", "--snapshots", dir.path().string()},
      dir.path());
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_TRUE(result.err.starts_with("Runtime error 002 at 0001:")) << result.err;
  EXPECT_TRUE(result.err.ends_with(".\n")) << result.err;
  const auto rows = test::SnapshotRows(dir.path(), "exit");
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0].substr(0, 31), result.err.substr(0, 31));
}

}  // namespace
