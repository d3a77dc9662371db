// Files the user gives the page (its file picker): pictures and catalogue texts of their own,
// put into the program's folder under their own names.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform::web {

// Writes `bytes` as `folder`/`name`, whole or not at all. The program finds its files by name
// in any letter case, so a file whose name differs only in case (the standard MAN.TXT for a
// man.txt) gives way to the new one. `name` must be a plain file name. Returns "" or a
// one-line reason.
std::string AddUserFile(const std::string& folder, std::string_view name, std::span<const std::uint8_t> bytes);

}  // namespace platform::web
