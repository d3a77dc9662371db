/*
 * Turns recipe text into a list of checked picture jobs. ReadRecipes loads the file and hands its
 * text to ParseRecipes, which cuts it into lines, splits each into fields and lets ParseRecipeLine
 * fill one Recipe. Problems travel upwards as plain phrases, empty meaning good, until
 * ParseRecipes adds the source and line number and throws. The first faulty line ends the parse,
 * so a caller gets the whole list or none of it.
 */
#include "recipes.h"

#include <cctype>
#include <map>
#include <set>

#include "platform/host/file_input.h"
#include "platform/host/one_line.h"
#include "values.h"

namespace qortool {
namespace {

// The fields are views into the line, so the text behind it must outlive them. A "#" ends a field
// even without a blank before it: "width=3#wide" yields "width=3".
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == line.size() || line[i] == '#') break;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '#') ++i;
    fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

// Five characters is the shortest name with something before the ending. Only printable ASCII
// without blanks or slashes passes, and the ending is compared in lower case, so "A.QOR" is
// accepted.
bool IsPictureName(std::string_view name) {
  if (name.size() < 5 || name.size() > 64) return false;
  for (const char c : name)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 33 || static_cast<unsigned char>(c) > 126)
      return false;
  std::string ending(name.substr(name.size() - 4));
  for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ending == ".qor";
}

// Returns what is wrong with the line, or an empty string.
std::string ParseRecipeLine(const std::vector<std::string_view>& fields, Recipe& recipe) {
  if (fields.size() < 2) return "expected NAME KIND KEY=VALUE...";
  if (!IsPictureName(fields[0])) return Quote(fields[0]) + " is not a picture file name (NAME.qor)";
  recipe.name = std::string(fields[0]);

  std::set<std::string_view> allowed, required;
  if (fields[1] == "mandelbrot") {
    recipe.job.kind = PictureJob::Kind::Mandelbrot;
    allowed = {"centre", "width", "iterations", "colours", "inside"};
    required = {"centre", "width"};
    recipe.job.mandelbrot.colours = {1, 1, 0};  // the counts' own indices, when only inside= is given
  } else if (fields[1] == "julia") {
    recipe.job.kind = PictureJob::Kind::Julia;
    allowed = {"c", "width", "iterations", "colours", "inside"};
    required = {"c", "width"};
  } else {
    return "unknown kind " + Quote(fields[1]) + " (mandelbrot or julia)";
  }

  // Collected first and parsed afterwards, so unknown, repeated and missing keys are reported
  // before a bad value is.
  std::map<std::string_view, std::string_view> values;
  for (std::size_t i = 2; i < fields.size(); ++i) {
    const std::size_t equals = fields[i].find('=');
    if (equals == std::string_view::npos) return "expected KEY=VALUE, got " + Quote(fields[i]);
    const std::string_view key = fields[i].substr(0, equals);
    if (!allowed.count(key)) return "unknown key " + Quote(key) + " for " + std::string(fields[1]);
    if (!values.emplace(key, fields[i].substr(equals + 1)).second) return "key " + Quote(key) + " given twice";
  }
  for (const std::string_view key : required)
    if (!values.count(key)) return "missing " + std::string(key) + "=";

  // The map walks its keys in alphabetical order, not the order on the line: with both centre= and
  // width= bad, centre= is the one reported.
  for (const auto& [key, text] : values) {
    std::string problem;
    MandelbrotView& m = recipe.job.mandelbrot;
    JuliaView& j = recipe.job.julia;
    const bool isMandelbrot = recipe.job.kind == PictureJob::Kind::Mandelbrot;
    if (key == "centre")
      problem = ParseComplex(text, m.centre);
    else if (key == "c")
      problem = ParseComplex(text, j.c);
    else if (key == "width")
      problem = ParseWidth(text, isMandelbrot ? m.width : j.width);
    else if (key == "iterations")
      problem = isMandelbrot ? ParseIterations(text, kMandelbrotIterationLimit, m.iterations)
                             : ParseIterations(text, kJuliaIterationLimit, j.iterations);
    else if (key == "colours")
      problem = ParseColours(text, isMandelbrot ? m.colours : j.colours);
    else if (key == "inside")
      problem = ParseIndex(text, isMandelbrot ? m.colours.inside : j.colours.inside);
    // Either key alone turns colouring on; with only inside= given, first and step keep the values
    // set with the kind above.
    if (isMandelbrot && (key == "colours" || key == "inside")) m.coloured = true;
    if (!problem.empty()) return std::string(key) + "=: " + problem;
  }
  return {};
}

}  // namespace

std::vector<Recipe> ParseRecipes(std::string_view text, const std::string& sourceName) {
  std::vector<Recipe> recipes;
  std::set<std::string> names;
  int lineNumber = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    // A last line without a line end runs to the end of the text; start then lies one past it,
    // which ends the loop.
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // Counted before blank and comment lines are skipped, so the number in a message matches the
    // line in the file.
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    const std::vector<std::string_view> fields = Fields(line);
    if (fields.empty()) continue;
    Recipe recipe;
    recipe.line = lineNumber;
    std::string problem = ParseRecipeLine(fields, recipe);
    // insert reports a name already present through second. The set spans the whole text, so the
    // repeat is found however far apart the two lines are.
    if (problem.empty() && !names.insert(recipe.name).second) problem = recipe.name + " has a recipe already";
    if (!problem.empty()) throw RecipeError(sourceName + ":" + std::to_string(lineNumber) + ": " + problem);
    recipes.push_back(std::move(recipe));
  }
  return recipes;
}

std::vector<Recipe> ReadRecipes(const std::filesystem::path& path) {
  constexpr std::size_t kLongestRecipes = 64u << 20;  // a few lines a picture; only a bound on what is read
  // The path becomes part of one-line messages, here and as the source name in ParseRecipes, so
  // control characters in it must not reach them raw.
  const std::string shown = platform::ShowControlCharacters(path.string());
  std::string text;
  try {
    text = platform::ReadWholeFile(path, kLongestRecipes);
  } catch (const platform::FileInputError& e) {
    throw RecipeError("cannot read recipes " + shown + ": " + e.what());
  }
  return ParseRecipes(text, shown);
}

}  // namespace qortool
