// Both picture loaders on one input: the real loader draws it through the text-file services,
// a sample-by-sample model draws it by the file format's rules, and the screens must agree.
#pragma once

#include <string_view>

namespace fuzz {

enum class PictureOrder { FullFrame, Mirrored };

void CheckPicture(std::string_view bytes, PictureOrder order);

}  // namespace fuzz
