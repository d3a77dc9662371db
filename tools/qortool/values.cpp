/*
 * Checks and converts the text of single values, building the narrower forms on two basic parsers.
 * ParseNumber and ParseInteger insist that the whole text is used up; the pair, width, iteration
 * and colour checks add their own limits and wording. A returned phrase means the output argument
 * may already have been changed, so callers must not use it then.
 */
#include "values.h"

#include "platform/host/one_line.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace qortool {
namespace {

// Exactly one comma is accepted: "1" and "1,2,3" are refused. Either half may be empty, as in
// ",2"; the number parsers refuse that.
bool SplitPair(std::string_view text, std::string_view& first, std::string_view& second) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos || text.find(',', comma + 1) != std::string_view::npos) return false;
  first = text.substr(0, comma);
  second = text.substr(comma + 1);
  return true;
}

}  // namespace

// A control character would break the one-line message (or the terminal), and a long token
// would bury it.
std::string Quote(std::string_view text) {
  constexpr std::size_t kLongestShown = 40;
  std::string quoted = "'";
  quoted += platform::ShowControlCharacters(text.substr(0, kLongestShown));
  if (text.size() > kLongestShown) {
    quoted += "...' (" + std::to_string(text.size()) + " characters)";
    return quoted;
  }
  quoted += '\'';
  return quoted;
}

std::string ParseNumber(std::string_view text, double& value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (!text.empty() && *begin == '+') ++begin;  // from_chars takes no plus sign
#if defined(__cpp_lib_to_chars)
  const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
#else
  // A C++ library without from_chars for doubles (emscripten's): strtod in the C locale, the
  // only one there, kept to from_chars's forms (no hexadecimal, no blanks before).
  const std::string copy(begin, end);
  char* after = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an older value would
  // look like a failure.
  errno = 0;
  value = std::strtod(copy.c_str(), &after);
  const bool plain = copy.find_first_of("xX \t\n\v\f\r") == std::string::npos;
  const std::errc error = errno == 0 && plain ? std::errc() : std::errc::invalid_argument;
  // Carries the stopping point from the copy back to the original text, so the test below works
  // for both branches: "1.5x" stops at offset 3, short of end at 4.
  const char* stop = begin + (after - copy.c_str());
#endif
  // Both parsers accept "inf" and "nan", hence the finite test. Text left over is an error too,
  // though value then already holds the part that was read.
  if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value))
    return "expected a number, got " + Quote(text);
  return {};
}

std::string ParseInteger(std::string_view text, int low, int high, int& value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (!text.empty() && *begin == '+') ++begin;
  // A number too large for int comes back as an error here, so the range test only sees values
  // that fit.
  const auto [stop, error] = std::from_chars(begin, end, value);
  if (text.empty() || error != std::errc() || stop != end || value < low || value > high)
    return "expected a whole number " + std::to_string(low) + ".." + std::to_string(high) + ", got " + Quote(text);
  return {};
}

std::string ParseComplex(std::string_view text, Complex& value) {
  std::string_view re, im;
  if (!SplitPair(text, re, im) || !ParseNumber(re, value.re).empty() || !ParseNumber(im, value.im).empty())
    return "expected RE,IM (two numbers), got " + Quote(text);
  return {};
}

std::string ParseWidth(std::string_view text, double& value) {
  // Zero and negative widths are refused, while 1e6 itself still passes.
  if (!ParseNumber(text, value).empty() || !(value > 0) || value > 1e6)
    return "expected a width above 0 (at most 1e6), got " + Quote(text);
  return {};
}

std::string ParseIterations(std::string_view text, int limit, int& value) {
  return ParseInteger(text, 1, limit, value);
}

// Leaves the inside member alone, so colours= and inside= can be applied in either order.
std::string ParseColours(std::string_view text, JuliaColours& value) {
  std::string_view first, step;
  if (!SplitPair(text, first, step) || !ParseInteger(first, 0, 255, value.first).empty() ||
      !ParseInteger(step, -255, 255, value.step).empty())
    return "expected FIRST,STEP (FIRST 0..255, STEP -255..255), got " + Quote(text);
  return {};
}

std::string ParseIndex(std::string_view text, int& value) { return ParseInteger(text, 0, 255, value); }

}  // namespace qortool
