/*
 * Reads text files byte by byte through the buffer in TextFile, where a descriptor of 0 or more
 * marks the file as open. OpenText comes first; the readers then look at the next byte with Peek,
 * which has Fill load the buffer when it is used up, and consume it by advancing the position. No
 * reader consumes byte 26, so once it is reached every later read meets it again. Failures end in
 * RunTimeError, which does not return.
 */
#include "platform/runtime/text_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/file_input.h"
#include "platform/runtime/integer_token.h"
#include "platform/runtime/runtime_error.h"

using platform::RunTimeError;

namespace {

int OpenErrorNumber(int error) {
  switch (error) {  // clang-format off
    case ENOENT:
      return platform::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return platform::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return platform::kTooManyOpenFiles;
    case EIO:
      return platform::kDiskReadError;
    default:  // EACCES, EPERM, EISDIR and the rest: the file is there but not to be had
      return platform::kFileAccessDenied;
  }  // clang-format on
}

// Folds only A to Z, so bytes outside ASCII must match exactly.
bool SameLettersIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The one entry of the name's folder that differs from it only in letter case, or "" when
// there is none or more than one.
std::string CaseBlindMatch(const std::string& name) {
  // Only the last part of the name is matched without case: "Data/PIC.TXT" searches the folder
  // "Data/" as spelled for "PIC.TXT".
  const std::size_t slash = name.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : name.substr(0, slash + 1);
  const std::string leaf = slash == std::string::npos ? name : name.substr(slash + 1);
  DIR* dir = opendir(folder.c_str());
  if (!dir) return {};
  std::string match;
  int matches = 0;
  while (const dirent* entry = readdir(dir)) {
    if (SameLettersIgnoringCase(entry->d_name, leaf)) {
      match = entry->d_name;
      ++matches;
    }
  }
  closedir(dir);
  // Two entries such as "Pic.txt" and "pic.TXT" leave no way to choose, so neither is taken.
  if (matches != 1) return {};
  return slash == std::string::npos ? match : folder + match;
}

// Can be called again on a closed file: the -1 keeps the destructor from closing a descriptor
// number that may since belong to another file.
void CloseDescriptor(TextFile& file) {
  if (file.descriptor >= 0) ::close(file.descriptor);
  file.descriptor = -1;
}

// True when a byte is there to look at.
bool Fill(TextFile& file, const std::source_location& where) {
  if (file.position < file.filled) return true;
  // After a read has returned 0 bytes no further read is tried, so the end of the file stays the
  // end until OpenText resets it.
  if (file.atEnd || file.descriptor < 0) return false;
  ssize_t n;
  do {
    n = ::read(file.descriptor, file.buffer, sizeof file.buffer);
  } while (n < 0 && errno == EINTR);
  if (n < 0) RunTimeError(errno == EISDIR ? platform::kFileAccessDenied : platform::kDiskReadError, where);
  file.position = 0;
  file.filled = static_cast<std::size_t>(n);
  if (n == 0) file.atEnd = true;
  return n > 0;
}

// The next byte, or -1 at the end of the file.
int Peek(TextFile& file, const std::source_location& where) {
  return Fill(file, where) ? file.buffer[file.position] : -1;
}

void RequireOpen(const TextFile& file, const std::source_location& where) {
  if (file.descriptor < 0) RunTimeError(platform::kFileNotOpen, where);
}

}  // namespace

TextFile::~TextFile() { CloseDescriptor(*this); }

void OpenText(TextFile& file, std::string_view name, const std::source_location& where) {
  // A TextFile can be reused: whatever it still had open is closed, and the old buffer contents
  // are dropped by the reset below.
  CloseDescriptor(file);
  file.position = file.filled = 0;
  file.atEnd = false;
  const std::string path(name);
  struct stat info;
  int fd = platform::OpenForReading(path.c_str(), info);
  // Kept at once, because later library calls may overwrite errno.
  int error = errno;
  // Only a missing name leads to the search; a file that exists but cannot be opened keeps its own
  // error.
  if (fd < 0 && error == ENOENT) {
    const std::string other = CaseBlindMatch(path);
    if (!other.empty()) {
      fd = platform::OpenForReading(other.c_str(), info);
      error = errno;
    }
  }
  if (fd < 0 && error == ENOENT) {
    const std::size_t slash = path.rfind('/');
    struct stat folder;
    if (slash != path.npos && (::stat(path.substr(0, slash + 1).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))) {
      error = ENOTDIR;  // the folder is missing, not just the file
    }
  }
  if (fd < 0) RunTimeError(OpenErrorNumber(error), where);
  // A directory can be opened read-only without an error, so it is turned away here. The
  // descriptor is not in the TextFile yet, so its destructor would not close it.
  if (S_ISDIR(info.st_mode)) {
    ::close(fd);
    RunTimeError(platform::kFileAccessDenied, where);
  }
  file.descriptor = fd;
}

namespace text_file_detail {

std::int16_t ReadIntegerByTheRules(TextFile& file, const std::source_location& where) {
  RequireOpen(file, where);
  int c = Peek(file, where);
  while (c >= 0 && platform::IsTokenSeparator(static_cast<unsigned char>(c))) {
    ++file.position;
    c = Peek(file, where);
  }
  // Byte 26 stays unread, so each further call at the end of the data gives 0 again.
  if (c < 0 || c == 26) return 0;
  char token[platform::kStoredTokenLength];
  std::size_t length = 0;
  // The test ends the token at a separator, at byte 26 and at the -1 of the file's end alike.
  // Characters past the 32nd are consumed but not stored, so the next read starts after the whole
  // token.
  while (c > 32) {
    if (length < sizeof token) token[length++] = static_cast<char>(c);
    ++file.position;
    c = Peek(file, where);
  }
  const platform::IntegerToken value = platform::ConvertIntegerToken(std::string_view(token, length));
  if (!value.valid) RunTimeError(platform::kInvalidNumericFormat, where);
  // Keeps the low 16 bits: 40000 becomes -25536 and 65536 becomes 0.
  return static_cast<std::int16_t>(value.value);
}

void EndLineByTheRules(TextFile& file, const std::source_location& where) {
  RequireOpen(file, where);
  // Skips whatever is left of the line. A line feed without a carriage return before it does not
  // end the line and is skipped too.
  for (int c = Peek(file, where); c >= 0 && c != 26; c = Peek(file, where)) {
    ++file.position;
    if (c == 13) {
      // Peek may refill the buffer here, so a pair split across two buffers is still taken as one
      // line end.
      if (Peek(file, where) == 10) ++file.position;
      return;
    }
  }
}

bool EndOfTextByTheRules(TextFile& file, const std::source_location& where) {
  RequireOpen(file, where);
  const int c = Peek(file, where);
  return c < 0 || c == 26;
}

}  // namespace text_file_detail

// Stops before the carriage return, so EndLine must follow to reach the next line. With a line of
// 10 characters and a maxLength of 8, the last 2 stay for the next read; a maxLength of 0 or less
// gives an empty string.
std::string ReadTextLine(TextFile& file, int maxLength, const std::source_location& where) {
  RequireOpen(file, where);
  std::string line;
  for (int c = Peek(file, where); static_cast<int>(line.size()) < maxLength && c >= 0 && c != 13 && c != 26;
       c = Peek(file, where)) {
    line += static_cast<char>(c);
    ++file.position;
  }
  return line;
}

void CloseText(TextFile& file, const std::source_location& where) {
  RequireOpen(file, where);
  const int fd = file.descriptor;
  // Marked closed before the call, so that the destructor does not close the same number again if
  // the error below unwinds.
  file.descriptor = -1;
  if (::close(fd) != 0 && errno == EIO) RunTimeError(platform::kDiskReadError, where);
}
