// The mouse pointer as the X server shows it (the XFixes extension), for the test that it hides
// over the picture. Kept apart because Xlib's macros clash with GoogleTest.
#pragma once

#include <optional>
#include <string>

namespace test {

// Whether the pointer shown now has any pixel that is not transparent; nullopt when that cannot
// be asked (no XFixes in this build or on the server).
std::optional<bool> PointerVisible(const std::string& display);

}  // namespace test
