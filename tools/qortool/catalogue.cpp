/*
 * Builds the standard set of picture files from a recipes file. WriteCatalogue reads and checks
 * the recipes, loads the two texts, renders the pictures in one call and hands the encoded files
 * to a FileSet that is committed last. StandardRecipes puts the recipes into the order of
 * kStandardPictures, and from there on one index links recipe, job and rendered samples. Input
 * errors surface as exceptions before rendering starts and before the output folder is touched.
 */
#include "catalogue.h"

#include <array>
#include <stdexcept>
#include <system_error>

#include "colour_mapping.h"
#include "platform/host/file_input.h"
#include "platform/host/file_output.h"
#include "platform/host/one_line.h"
#include "qor_file.h"
#include "standard_pictures.h"

namespace qortool {

using Kind = PictureJob::Kind;

// A catalogue text is a screenful or two; this is only the bound on what is read.
constexpr std::size_t kLongestCatalogueText = 64u << 20;

// The program's catalogues, as the build read them from the standard recipes.
const std::array<StandardPicture, 17> kStandardPictures = [] {
  // The Mandelbrot names must be stored first, since this order becomes the catalogue order. The
  // index is unchecked, so the two lists together may hold at most 17 names.
  std::array<StandardPicture, 17> pictures{};
  std::size_t i = 0;
  for (const std::string_view name : kMandelbrotPictures) pictures[i++] = {name, Kind::Mandelbrot};
  for (const std::string_view name : kJuliaPictures) pictures[i++] = {name, Kind::Julia};
  return pictures;
}();

// Checks in two passes: the first rejects unknown names and wrong kinds with the recipe's line
// number, the second walks the standard list, so a missing picture is noticed and the result comes
// out in catalogue order.
std::vector<Recipe> StandardRecipes(const std::vector<Recipe>& recipes, const std::string& sourceName) {
  std::vector<Recipe> ordered;
  for (const Recipe& recipe : recipes) {
    const StandardPicture* standard = nullptr;
    for (const StandardPicture& picture : kStandardPictures)
      if (picture.name == recipe.name) standard = &picture;
    const std::string where = sourceName + ":" + std::to_string(recipe.line) + ": ";
    if (standard == nullptr) throw RecipeError(where + recipe.name + " is not one of the seventeen standard pictures");
    if (standard->kind != recipe.job.kind)
      throw RecipeError(where + recipe.name + " must be a " +
                        (standard->kind == Kind::Mandelbrot ? "mandelbrot" : "julia") + " picture");
  }
  for (const StandardPicture& picture : kStandardPictures) {
    const Recipe* found = nullptr;
    for (const Recipe& recipe : recipes)
      if (recipe.name == picture.name) found = &recipe;
    if (found == nullptr) throw RecipeError(sourceName + ": no recipe for " + std::string(picture.name));
    ordered.push_back(*found);
  }
  return ordered;
}

// Takes the samples by value because the mapping rewrites them in place. Julia samples are palette
// indices already and go straight to the encoder.
std::string PictureFile(const PictureJob& job, std::vector<std::int16_t> samples) {
  if (job.kind == PictureJob::Kind::Mandelbrot) ApplyColourMapping(job.mandelbrot, samples);
  return EncodeRuns(samples);
}

void WriteCatalogue(const std::filesystem::path& directory, const std::filesystem::path& recipesFile,
                    const std::filesystem::path& textDirectory, unsigned threads) {
  const std::vector<Recipe> recipes = StandardRecipes(ReadRecipes(recipesFile), recipesFile.string());

  std::vector<std::string> texts;
  for (const std::string_view name : kCatalogueTexts) {
    const std::filesystem::path path = textDirectory / name;
    try {
      texts.push_back(platform::ReadWholeFile(path, kLongestCatalogueText));
    } catch (const platform::FileInputError& e) {
      throw std::runtime_error("cannot read the catalogue text " + platform::ShowControlCharacters(path.string()) +
                               ": " + e.what());
    }
  }

  std::vector<PictureJob> jobs;
  for (const Recipe& recipe : recipes) jobs.push_back(recipe.job);
  std::vector<std::vector<std::int16_t>> pictures = RenderPictures(jobs, threads);

  std::error_code error;
  // A folder that already exists sets no error, so a catalogue can be written over an earlier one.
  std::filesystem::create_directories(directory, error);
  if (error) {
    throw std::runtime_error("cannot make the folder " + platform::ShowControlCharacters(directory.string()) + ": " +
                             error.message());
  }
  // One unit: on a full disk no picture is left half written, and none is replaced.
  platform::FileSet files;
  for (std::size_t i = 0; i < std::size(kCatalogueTexts); ++i) files.Add(directory / kCatalogueTexts[i], texts[i]);
  // The samples are moved, not copied; pictures[i] must not be read after this.
  for (std::size_t i = 0; i < recipes.size(); ++i)
    files.Add(directory / recipes[i].name, PictureFile(jobs[i], std::move(pictures[i])));
  files.Commit();
}

}  // namespace qortool
