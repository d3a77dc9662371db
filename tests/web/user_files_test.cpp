// The user's own files put into the program's folder: whole, under their own names, in place
// of a file whose name differs only in letter case, and plain names only.
#include "platform/backends/web/user_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// A view of the caller's text, not a copy, so the text must outlive the call that uses it.
std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Lists the whole folder, so a leftover partial file would show up too. The set makes the order of
// the directory entries irrelevant.
std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// One folder before and after a file is added under `name`.
struct Adding {
  const char* what;
  std::vector<std::string> existing;  // files there before, each holding "old"
  std::string name;
  std::set<std::string> after;  // the folder's names afterwards
};

class AddUserFile : public testing::TestWithParam<Adding> {};

TEST_P(AddUserFile, LeavesTheNewFileAloneUnderItsName) {
  const test::TempDir folder;
  for (const auto& name : GetParam().existing) test::WriteFile(folder / name, "old");
  // The length is given because the text holds a zero byte, where a plain literal would end: three
  // letters, CR, LF, 1A, 0 and x make 8.
  const std::string_view bytes("new\r\n\x1A\0x", 8);  // any bytes at all
  // An empty string means success; otherwise the result is the reason for the failure.
  EXPECT_EQ(platform::web::AddUserFile(folder.path().string(), GetParam().name, Bytes(bytes)), "");
  EXPECT_EQ(Names(folder.path()), GetParam().after);
  EXPECT_EQ(test::ReadFile(folder / GetParam().name), bytes);
}

// Letter case is ignored for ASCII alone. The last pair, a capital and a small a with umlaut,
// differs just in the byte 84 against A4, and both files must stay. Where two old names match, as
// MAN.TXT and Man.txt do for man.TXT, both give way.
INSTANTIATE_TEST_SUITE_P(
    Names, AddUserFile,
    testing::Values(
        Adding{"IntoAnEmptyFolder", {}, "Man.qor", {"Man.qor"}},
        Adding{"InPlaceOfTheSameName", {"Man.qor", "JUL.TXT"}, "Man.qor", {"Man.qor", "JUL.TXT"}},
        Adding{"InPlaceOfAnotherCase", {"MAN.TXT", "JUL.TXT"}, "man.txt", {"man.txt", "JUL.TXT"}},
        Adding{"InPlaceOfEveryOtherCase", {"MAN.TXT", "Man.txt"}, "man.TXT", {"man.TXT"}},
        Adding{"BesideOtherNames", {"Man.qor"}, "Man.qor.bak", {"Man.qor", "Man.qor.bak"}},
        Adding{"NotAsciiLettersKeptApart", {"\xC3\x84.qor"}, "\xC3\xA4.qor", {"\xC3\x84.qor", "\xC3\xA4.qor"}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(AddUserFile, AnEmptyFileIsAFileToo) {
  const test::TempDir folder;
  EXPECT_EQ(platform::web::AddUserFile(folder.path().string(), "Jul0.qor", {}), "");
  EXPECT_EQ(test::ReadFile(folder / "Jul0.qor"), "");
}

// The refused names are empty, refer to a folder, hold a slash or a zero byte, or run to 256
// bytes, one over the limit.
TEST(AddUserFile, RefusesWhatIsNoPlainFileNameAndWritesNothing) {
  const std::string nul("a\0b", 3);
  for (const std::string& name :
       {std::string(), std::string("."), std::string(".."), std::string("a/b"), std::string("../MAN.TXT"),
        std::string("/etc"), nul, std::string(256, 'x'), std::string("a\nb/c")}) {
    const test::TempDir folder;
    const std::string reason = platform::web::AddUserFile(folder.path().string(), name, Bytes("x"));
    // rfind with position 0 looks just at the start, so this checks a prefix.
    EXPECT_EQ(reason.rfind("cannot add \"", 0), 0u) << reason;
    // The reason must stay on one line even when the name it quotes holds a line break.
    EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
    EXPECT_TRUE(Names(folder.path()).empty()) << name;
  }
}

// 255 bytes is the longest name accepted, the other side of the 256 refused above.
TEST(AddUserFile, ANameAsLongAsAllowedIsTaken) {
  const test::TempDir folder;
  const std::string name(255, 'q');
  EXPECT_EQ(platform::web::AddUserFile(folder.path().string(), name, Bytes("x")), "");
  EXPECT_EQ(Names(folder.path()), std::set<std::string>{name});
}

TEST(AddUserFile, AFailureSaysWhyAndLeavesNoPartOfTheFile) {
  const test::TempDir folder;
  fs::create_directory(folder / "Man.qor");  // a folder where the file should go
  // The file inside keeps the folder from being empty, so it can't simply be removed to make room.
  test::WriteFile(folder / "Man.qor" / "inside", "x");
  const std::string reason = platform::web::AddUserFile(folder.path().string(), "Man.qor", Bytes("new"));
  EXPECT_NE(reason.find("cannot add \"Man.qor\": "), std::string::npos) << reason;
  // Just the old folder may remain; a temporary file left behind would be a second name.
  EXPECT_EQ(Names(folder.path()), std::set<std::string>{"Man.qor"});
  // A target folder that doesn't exist is reported as a failure as well.
  EXPECT_EQ(platform::web::AddUserFile((folder / "missing").string(), "Man.qor", Bytes("new")).rfind("cannot add", 0),
            0u);
}

}  // namespace
