#include "qor_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace qortool {

std::string EncodeRuns(const std::vector<std::int16_t>& samples) {
  constexpr std::size_t kLongestRun = 32767;
  std::string out;
  for (std::size_t i = 0; i < samples.size();) {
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

void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const int writeErrno = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed)
    throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(written ? errno : writeErrno));
}

}  // namespace qortool
