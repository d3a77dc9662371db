// Writing picture files: runs of equal samples, "colour count" with CR LF line ends, counts
// at most 32,767 (the loaders read 16-bit counts).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qortool {

std::string EncodeRuns(const std::vector<std::int16_t>& samples);

// Writes an output file as platform/host/file_output.h writes every file; "-" is standard output.
// Throws std::runtime_error (one line, naming the file and the reason).
void WriteOutput(const std::filesystem::path& path, std::string_view bytes);

}  // namespace qortool
