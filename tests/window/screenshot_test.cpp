// Where PrintScreen puts its pictures.
#include "platform/window/screenshot.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "test_support.h"

namespace {

using platform::window::ScreenshotFolder;
using platform::window::ScreenshotPath;

TEST(Screenshot, IsNamedAfterTheTimeAndNeverOverwrites) {
  test::TempDir folder;
  std::tm local{};
  local.tm_year = 2026 - 1900;
  local.tm_mon = 11;
  local.tm_mday = 22;
  local.tm_hour = 9;
  local.tm_min = 5;
  local.tm_sec = 7;
  local.tm_isdst = -1;
  const std::time_t when = std::mktime(&local);
  EXPECT_EQ(ScreenshotPath(folder.path(), when), folder / "morveth-20261222-090507.png");
  test::WriteFile(folder / "morveth-20261222-090507.png", "x");
  test::WriteFile(folder / "morveth-20261222-090507-2.png", "x");
  EXPECT_EQ(ScreenshotPath(folder.path(), when), folder / "morveth-20261222-090507-3.png");
}

TEST(Screenshot, GoesToThePicturesFolderWhenThereIsOne) {
  test::TempDir pictures;
  const char* old = std::getenv("XDG_PICTURES_DIR");
  const std::string saved = old ? old : "";
  setenv("XDG_PICTURES_DIR", pictures.path().c_str(), 1);
  EXPECT_EQ(ScreenshotFolder(), pictures.path());
  setenv("XDG_PICTURES_DIR", (pictures / "missing").c_str(), 1);
  EXPECT_EQ(ScreenshotFolder(), ".");
  if (old) setenv("XDG_PICTURES_DIR", saved.c_str(), 1); else unsetenv("XDG_PICTURES_DIR");
}

}  // namespace
