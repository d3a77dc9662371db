// Inputs the fuzz targets found (fuzz/corpus keeps them as seeds too), each with the outcome
// it must have now: the tools' one-line messages stayed one line only for well-behaved text.
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace {

TEST(FuzzFindings, KeyScriptMessageShowsALineEndInsideANameAsItsCode) {
  test::TempDir dir;
  test::WriteFile(dir / "found.keys", std::string("@<\n\n>\0\0\0\n", 9));
  const auto result = test::RunMorveth({"--headless", "--keys-file", (dir / "found.keys").string()}, dir.path());
  EXPECT_EQ(result.exitCode, 64);
  EXPECT_EQ(result.err, "morveth: key script, character 2: unknown key name <\\x0a\\x0a>\n");
}

#ifdef QORTOOL_BINARY
TEST(FuzzFindings, RecipeMessageShowsAControlCharacterAsItsCode) {
  test::TempDir dir;
  test::WriteFile(dir / "found.recipes", "0\x0f \x01");
  const auto result = test::RunProcess(
      QORTOOL_BINARY, {"catalogue", dir.path().string(), "--recipes", (dir / "found.recipes").string()}, dir.path());
  EXPECT_NE(result.exitCode, 0);
  EXPECT_EQ(result.err,
            "qortool: " + (dir / "found.recipes").string() + ":1: '0\\x0f' is not a picture file name (NAME.qor)\n");
}
#endif

}  // namespace
