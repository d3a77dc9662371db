// The location in the run-time error message: the subsystem comes from the folder below the
// source root only, wherever the checkout lives.
#include "platform/runtime/runtime_error.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One row of the table below. The name also becomes part of the generated test's name, so it must
// be unique and hold only letters, digits or underscores.
struct LocationCase {
  const char* name;
  std::string file;
  int subsystem;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace;
// without it a failure would print the object's raw bytes.
void PrintTo(const LocationCase& c, std::ostream* os) { *os << c.name; }

// A checkout under folders named like the subsystems.
const std::string kRoot = "/home/graphics/pictures/shell/morveth/src/";

class SubsystemOfTest : public testing::TestWithParam<LocationCase> {};

TEST_P(SubsystemOfTest, ComesFromTheFolderBelowTheSourceRoot) {
  EXPECT_EQ(platform::SubsystemOf(GetParam().file, kRoot), GetParam().subsystem);
}

// The five known folders give 1 to 5, everything else 0. The tool's path has graphics, pictures
// and shell above the root, so a search for a folder name anywhere in the path would fail that
// case; "shells" does the same to a bare prefix match.
INSTANTIATE_TEST_SUITE_P(Files, SubsystemOfTest,
                         testing::Values(LocationCase{"Shell", kRoot + "shell/catalogues.cpp", 1},
                                         LocationCase{"Graphics", kRoot + "graphics/draw_line.h", 2},
                                         LocationCase{"Palette", kRoot + "palette/palette_menu.cpp", 3},
                                         LocationCase{"Pictures", kRoot + "pictures/sierpinski.cpp", 4},
                                         LocationCase{"Numeric", kRoot + "numeric/six_byte_real.cpp", 5},
                                         LocationCase{"Platform", kRoot + "platform/text_file.cpp", 0},
                                         LocationCase{"PlatformFolderBelowWithASubsystemsName",
                                                      kRoot + "platform/shell/x.cpp", 0},
                                         LocationCase{"ToolOfTheSameCheckout",
                                                      "/home/graphics/pictures/shell/morveth/tools/qortool/x.cpp", 0},
                                         LocationCase{"OutsideTheRoot", "/elsewhere/src/graphics/x.cpp", 0},
                                         LocationCase{"FolderNameOnlyBeginsLikeOne", kRoot + "shells/x.cpp", 0}),
                         [](const testing::TestParamInfo<LocationCase>& info) { return info.param.name; });

TEST(RunTimeErrorMessage, NamesNumberSubsystemAndLineInHexadecimal) {
  const auto here = std::source_location::current();  // in tests/: outside the program's folders
  char expected[64];
  std::snprintf(expected, sizeof expected, "Runtime error 106 at 0000:%04X.", static_cast<unsigned>(here.line()));
  EXPECT_EQ(platform::RunTimeErrorMessage(106, here), expected);
}

}  // namespace
