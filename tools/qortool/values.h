// The values a picture is made from, read from options and recipe lines. Each check returns
// an empty string when the text is good, otherwise what is wrong with it (one short phrase).
#pragma once

#include <string>
#include <string_view>

#include "escape_time.h"

namespace qortool {

// 'text', quoted for a message: control characters shown as \xNN, at most 40 characters of it.
std::string Quote(std::string_view text);

std::string ParseNumber(std::string_view text, double& value);
std::string ParseInteger(std::string_view text, int low, int high, int& value);
std::string ParseComplex(std::string_view text, Complex& value);  // "RE,IM"
std::string ParseWidth(std::string_view text, double& value);     // a number above 0
std::string ParseIterations(std::string_view text, int limit, int& value);
std::string ParseColours(std::string_view text, JuliaColours& value);  // "FIRST,STEP"
std::string ParseIndex(std::string_view text, int& value);             // 0..255

}  // namespace qortool
