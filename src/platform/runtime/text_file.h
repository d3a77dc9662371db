// Text files read as a stream through a small buffer, with the run-time's rules: byte 26 ends
// the data, a line ends with a carriage return and one optional line feed. Every failure is a
// run-time error stop at the caller's location.
#pragma once

#include <cstddef>
#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

constexpr std::size_t kTextFileBufferSize = 16384;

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
// exist, a unique match that differs only in letter case is opened instead. Opening never
// waits: a FIFO without a writer reads as an empty file.
void OpenText(TextFile& file, std::string_view name,
              const std::source_location& where = std::source_location::current());
std::string ReadTextLine(TextFile& file, int maxLength,
                         const std::source_location& where = std::source_location::current());
void CloseText(TextFile& file, const std::source_location& where = std::source_location::current());

// Reading numbers and line ends is the picture loaders' inner loop, so the common case (the
// bytes already in the buffer, a plain decimal token) is taken inline and everything else (a
// buffer to fill, a sign, "$", a long token, a closed file, errors) by the full rules.
namespace text_file_detail {
std::int16_t ReadIntegerByTheRules(TextFile& file, const std::source_location& where);
void EndLineByTheRules(TextFile& file, const std::source_location& where);
bool EndOfTextByTheRules(TextFile& file, const std::source_location& where);
}  // namespace text_file_detail

// ReadInteger, EndLine and EndOfText on one open file, with the reading position held here
// rather than in the file, so a loop of them keeps it in a register. Nothing else may read the
// file while it is in use; the position goes back into the file at every full-rules call and
// at the end.
class TextFileReader {
 public:
  explicit TextFileReader(TextFile& file) : file_(file), position_(file.position), filled_(Usable(file)) {}
  TextFileReader(const TextFileReader&) = delete;
  TextFileReader& operator=(const TextFileReader&) = delete;
  ~TextFileReader() { file_.position = position_; }

  std::int16_t ReadInteger(const std::source_location& where = std::source_location::current()) {
    const unsigned char* b = file_.buffer;
    std::size_t p = position_;
    while (p < filled_ && b[p] <= 32 && b[p] != 26) ++p;  // separators
    position_ = p;
    // Up to nine digits cannot overflow; the token must end within the buffer.
    if (p < filled_ && static_cast<unsigned>(b[p] - '0') <= 9) {
      std::uint32_t value = 0;
      std::size_t q = p;
      for (unsigned d; q < filled_ && q - p < 9 && (d = static_cast<unsigned>(b[q] - '0')) <= 9; ++q) {
        value = value * 10 + d;
      }
      if (q < filled_ && b[q] <= 32) {
        position_ = q;
        return static_cast<std::int16_t>(value);
      }
    }
    return ByTheRules(text_file_detail::ReadIntegerByTheRules, where);
  }

  void EndLine(const std::source_location& where = std::source_location::current()) {
    const unsigned char* b = file_.buffer;
    std::size_t p = position_;
    // The byte after a carriage return must be in the buffer too.
    for (; p + 1 < filled_; ++p) {
      if (b[p] == 13) {
        position_ = p + (b[p + 1] == 10 ? 2 : 1);
        return;
      }
      if (b[p] == 26) {
        position_ = p;
        return;
      }
    }
    position_ = p;
    ByTheRules(text_file_detail::EndLineByTheRules, where);
  }

  bool EndOfText(const std::source_location& where = std::source_location::current()) {
    if (position_ < filled_) return file_.buffer[position_] == 26;
    return ByTheRules(text_file_detail::EndOfTextByTheRules, where);
  }

 private:
  // A closed file has no usable bytes, so every call takes the full rules and their error.
  static std::size_t Usable(const TextFile& file) { return file.descriptor >= 0 ? file.filled : 0; }

  template <class Result>
  Result ByTheRules(Result (*rules)(TextFile&, const std::source_location&), const std::source_location& where) {
    file_.position = position_;
    struct Reload {
      TextFileReader& reader;
      ~Reload() {
        reader.position_ = reader.file_.position;
        reader.filled_ = Usable(reader.file_);
      }
    } reload{*this};
    return rules(file_, where);
  }

  TextFile& file_;
  std::size_t position_;
  std::size_t filled_;
};

inline std::int16_t ReadInteger(TextFile& file, const std::source_location& where = std::source_location::current()) {
  return TextFileReader(file).ReadInteger(where);
}
inline void EndLine(TextFile& file, const std::source_location& where = std::source_location::current()) {
  TextFileReader(file).EndLine(where);
}
inline bool EndOfText(TextFile& file, const std::source_location& where = std::source_location::current()) {
  return TextFileReader(file).EndOfText(where);
}
