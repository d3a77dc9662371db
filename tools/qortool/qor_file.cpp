/*
 * Turns samples into run-length text and sends finished bytes to a file or standard output.
 */
#include "qor_file.h"

#include "platform/host/file_output.h"

namespace qortool {

std::string EncodeRuns(const std::vector<std::int16_t>& samples) {
  constexpr std::size_t kLongestRun = 32767;
  std::string out;
  for (std::size_t i = 0; i < samples.size();) {
    // Counting the sample itself keeps i advancing. 5 5 5 7 gives "5 3" and "7 1"; 40,000 equal
    // samples split into 32,767 and 7,233.
    std::size_t n = 1;
    while (i + n < samples.size() && samples[i + n] == samples[i] && n < kLongestRun) ++n;
    out += std::to_string(samples[i]);
    out += ' ';
    out += std::to_string(n);
    out += "\r\n";
    i += n;
  }
  return out;
}

void WriteOutput(const std::filesystem::path& path, std::string_view bytes) {
  if (path == "-") {
    platform::WriteToStandardOutput(bytes);
  } else {
    platform::WriteWholeFile(path, bytes);
  }
}

}  // namespace qortool
