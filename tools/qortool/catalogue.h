// The program's standard set: the two catalogue texts and the seventeen pictures they offer.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "recipes.h"

namespace qortool {

struct StandardPicture {
  std::string_view name;
  PictureJob::Kind kind;
};

// In catalogue order: A..H of the Mandelbrot catalogue, then A..I of the Julia catalogue.
extern const std::array<StandardPicture, 17> kStandardPictures;
constexpr std::string_view kCatalogueTexts[] = {"MAN.TXT", "JUL.TXT"};

// The recipes in catalogue order; throws RecipeError unless they are exactly the standard
// pictures, each of its kind.
std::vector<Recipe> StandardRecipes(const std::vector<Recipe>& recipes, const std::string& sourceName);

// A picture's file from its rendered samples (RenderPictures): the colour mapping, then runs.
std::string PictureFile(const PictureJob& job, std::vector<std::int16_t> samples);

// Renders every picture (all at once, on every core) and writes the files into `directory`,
// with the catalogue texts copied from `textDirectory`. Throws std::runtime_error (or
// RecipeError) with a one-line message.
void WriteCatalogue(const std::filesystem::path& directory, const std::filesystem::path& recipesFile,
                    const std::filesystem::path& textDirectory, unsigned threads = 0);

}  // namespace qortool
