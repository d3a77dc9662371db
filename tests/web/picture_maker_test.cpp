// The page's standard pictures, made from their recipes as the program opens them: the same
// bytes as the shipped files (natively and, built as WebAssembly, in the page's arithmetic),
// made once, only in the program's folder, and never in place of a file of the user's.
#include "platform/backends/web/picture_maker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "catalogue.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string Recipes() { return ReadFile(QORTOOL_DEFAULT_RECIPES); }

class Folder {
 public:
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "morveth-pictures-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make a folder in /tmp";
    path_ = pattern;
  }
  ~Folder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

TEST(PictureMaker, EveryStandardPictureIsTheShippedFile) {
  const std::string recipes = Recipes();
  ASSERT_FALSE(recipes.empty()) << QORTOOL_DEFAULT_RECIPES;
  const auto standard = qortool::StandardRecipes(qortool::ParseRecipes(recipes, "pictures.recipes"), "recipes");
  ASSERT_EQ(standard.size(), 17u);
  for (const qortool::Recipe& recipe : standard) {
    const std::string shipped = ReadFile(fs::path(MORVETH_DATA_DIR) / recipe.name);
    ASSERT_FALSE(shipped.empty()) << recipe.name;
    EXPECT_TRUE(platform::web::PictureMaker::Make(recipe) == shipped) << recipe.name << " differs";
  }
}

TEST(PictureMaker, MakesAPictureOnceInTheProgramsFolderInAnyCase) {
  const Folder folder, elsewhere;
  const std::string shipped = ReadFile(fs::path(MORVETH_DATA_DIR) / "Man.qor");
  platform::web::PictureMaker maker(folder.path().string(), Recipes(), "recipes");

  EXPECT_EQ(maker.BeforeOpening((elsewhere.path() / "Man.qor").c_str()), "");
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));
  EXPECT_EQ(maker.BeforeOpening((folder.path() / "NotOurs.qor").c_str()), "");
  EXPECT_TRUE(fs::is_empty(folder.path()));

  EXPECT_EQ(maker.BeforeOpening((folder.path() / "MAN.QOR").c_str()), "");
  EXPECT_EQ(ReadFile(folder.path() / "Man.qor"), shipped);  // under its own name, as shipped
  fs::remove(folder.path() / "Man.qor");
  EXPECT_EQ(maker.BeforeOpening((folder.path() / "Man.qor").c_str()), "");
  EXPECT_FALSE(fs::exists(folder.path() / "Man.qor"));  // made once only

  // A name without a folder is in the current one.
  const fs::path before = fs::current_path();
  fs::current_path(folder.path());
  EXPECT_EQ(maker.BeforeOpening("jul0.qor"), "");
  fs::current_path(before);
  EXPECT_TRUE(fs::exists(folder.path() / "Jul0.qor"));
}

TEST(PictureMaker, GivesWayToTheUsersFile) {
  const Folder folder;
  platform::web::PictureMaker maker(folder.path().string(), Recipes(), "recipes");
  maker.GiveWay("seahorse.QOR");
  EXPECT_EQ(maker.BeforeOpening((folder.path() / "Seahorse.qor").c_str()), "");
  EXPECT_FALSE(fs::exists(folder.path() / "Seahorse.qor"));
  EXPECT_EQ(maker.BeforeOpening((folder.path() / "Buds.qor").c_str()), "");
  EXPECT_TRUE(fs::exists(folder.path() / "Buds.qor"));
}

TEST(PictureMaker, RefusesRecipesThatAreNotTheStandardSet) {
  EXPECT_THROW(platform::web::PictureMaker("/", "Man.qor mandelbrot centre=0,0 width=1\n", "recipes"),
               qortool::RecipeError);
}

}  // namespace
