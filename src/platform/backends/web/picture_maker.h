// The standard pictures, made in the page from their recipes by the generator that makes the
// shipped files (qortool's), each the first time the program opens it: the page then carries a
// page of recipes instead of 1.2 MB of pictures, and opens as fast as a page without them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "recipes.h"

namespace platform::web {

class PictureMaker {
 public:
  // `folder`: where the program finds its files; `recipes`: the text of the standard recipes
  // (from `sourceName`). Throws qortool::RecipeError unless they are the standard pictures.
  PictureMaker(std::string folder, std::string_view recipes, const std::string& sourceName);

  // Before `path` is opened: when it names, in any letter case, a standard picture in the
  // program's folder that is not made yet, makes it there. Returns "" or a one-line reason.
  std::string BeforeOpening(const char* path);

  // A file of the user's named `name` takes the place of the standard picture whose name
  // differs from it at most in letter case, which is then never made.
  void GiveWay(std::string_view name);

  // The picture's file, made now.
  static std::string Make(const qortool::Recipe& recipe);

 private:
  std::string folder_;
  std::vector<qortool::Recipe> pending_;
};

}  // namespace platform::web
