// qortool's recipe reader on any text: it either gives recipes whose values are all in range,
// or one RecipeError of one line naming the source and line; nothing else escapes.
#include <cmath>
#include <cstdint>
#include <set>
#include <string>

#include "fuzz_support.h"
#include "recipes.h"

namespace {

// Takes the line of the recipe before it, since recipes must come in the order of the text, each
// on a later line.
void CheckRecipe(const qortool::Recipe& recipe, int previousLine) {
  const std::string& n = recipe.name;
  if (n.size() < 5 || n.size() > 64 || n.find('/') != std::string::npos) fuzz::Fail("picture name '" + n + "'");
  if (recipe.line <= previousLine) fuzz::Fail("line numbers out of order");
  const auto& job = recipe.job;
  if (job.kind == qortool::PictureJob::Kind::Mandelbrot) {
    const auto& m = job.mandelbrot;
    // !(width > 0) is also true for NaN, which width <= 0 would let through; infinity falls to the
    // upper limit. The centre has no range, so it is tested for being finite.
    if (!std::isfinite(m.centre.re) || !std::isfinite(m.centre.im) || !(m.width > 0) || m.width > 1e6 ||
        m.iterations < 1 || m.iterations > qortool::kMandelbrotIterationLimit)
      fuzz::Fail("Mandelbrot values out of range in " + n);
  } else {
    const auto& j = job.julia;
    // The step may be negative, so colours can run down as well as up; the first and inside
    // colours must be palette indices from 0 to 255.
    if (!std::isfinite(j.c.re) || !std::isfinite(j.c.im) || !(j.width > 0) || j.width > 1e6 || j.iterations < 1 ||
        j.iterations > qortool::kJuliaIterationLimit || j.colours.first < 0 || j.colours.first > 255 ||
        j.colours.step < -255 || j.colours.step > 255 || j.colours.inside < 0 || j.colours.inside > 255)
      fuzz::Fail("Julia values out of range in " + n);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const auto recipes = qortool::ParseRecipes(text, "fuzz.recipes");
    std::set<std::string> names;
    // Starting at 0 makes the first recipe's line at least 1.
    int line = 0;
    for (const auto& recipe : recipes) {
      CheckRecipe(recipe, line);
      line = recipe.line;
      if (!names.insert(recipe.name).second) fuzz::Fail("two recipes for " + recipe.name);
    }
  } catch (const qortool::RecipeError& e) {
    // Any other exception type is not caught here, so it leaves the function and the fuzzer
    // reports it.
    const std::string message = e.what();
    if (!message.starts_with("fuzz.recipes:")) fuzz::Fail("error message: " + message);
    for (const char c : message)
      if (static_cast<unsigned char>(c) < 32 || c == 127)
        fuzz::Fail("error message with control characters: " + message);
  }
  return 0;
}
