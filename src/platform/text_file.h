// Text files read as a stream through a small buffer, with the run-time's rules: byte 26 ends
// the data, a line ends with a carriage return and one optional line feed. Every failure is a
// run-time error stop at the caller's location.
#pragma once

#include <cstddef>
#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

constexpr std::size_t kTextFileBufferSize = 4096;

struct TextFile {
  int descriptor = -1;
  std::size_t position = 0;  // next byte in buffer
  std::size_t filled = 0;    // bytes in buffer
  bool atEnd = false;        // the file has no bytes after the buffer
  unsigned char buffer[kTextFileBufferSize];

  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile();  // closes a file still open (when a run-time error unwinds)
};

// Opens `name`, relative to the current directory, read-only. When that exact name does not
// exist, a unique match that differs only in letter case is opened instead.
void OpenText(TextFile& file, std::string_view name,
              const std::source_location& where = std::source_location::current());
std::int16_t ReadInteger(TextFile& file, const std::source_location& where = std::source_location::current());
std::string ReadTextLine(TextFile& file, int maxLength,
                         const std::source_location& where = std::source_location::current());
void EndLine(TextFile& file, const std::source_location& where = std::source_location::current());
bool EndOfText(TextFile& file, const std::source_location& where = std::source_location::current());
void CloseText(TextFile& file, const std::source_location& where = std::source_location::current());
