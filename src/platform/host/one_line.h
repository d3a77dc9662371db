// Messages of our own tools and options are one line on stderr, whatever the input held.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The text with every control character (codes 0..31 and 127) shown as \xNN.
std::string ShowControlCharacters(std::string_view text);

}  // namespace platform
