// Writing picture files: runs of equal samples, "colour count" with CR LF line ends, counts
// at most 32,767 (the loaders read 16-bit counts).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qortool {

std::string EncodeRuns(const std::vector<std::int16_t>& samples);

// Throws std::runtime_error naming the file when it cannot be written.
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace qortool
