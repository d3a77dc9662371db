// The recipes of pictures, one a line:
//
//   NAME mandelbrot centre=RE,IM width=W [iterations=N] [colours=FIRST,STEP] [inside=INDEX]
//   NAME julia      c=RE,IM      width=W [iterations=N] [colours=FIRST,STEP] [inside=INDEX]
//
// NAME is the picture's file name (ending in ".qor", no folders). Fields are separated by
// blanks or tabs, in any order after the kind; each key at most once. A "#" starts a comment
// that runs to the end of the line; blank lines are passed over. Line ends may be LF or CR LF.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "escape_time.h"

namespace qortool {

struct Recipe {
  std::string name;
  PictureJob job;
  int line = 0;
};

// what() is one line: "SOURCE:LINE: what is wrong".
struct RecipeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::vector<Recipe> ParseRecipes(std::string_view text, const std::string& sourceName);
// Also throws RecipeError when the file cannot be read.
std::vector<Recipe> ReadRecipes(const std::filesystem::path& path);

}  // namespace qortool
