// The full-frame picture loader on any file, checked pixel by pixel against the format's rules.
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "picture_check.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::CheckPicture(std::string_view(reinterpret_cast<const char*>(data), size), fuzz::PictureOrder::FullFrame);
  return 0;
}
