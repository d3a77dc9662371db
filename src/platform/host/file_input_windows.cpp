// Windows: no FIFOs to wait for; every file is opened in binary mode, so bytes are read as they
// are, line ends and all.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/host/file_input.h"

namespace platform {

namespace {

std::string SizeText(std::size_t bytes) {
  if (bytes % (1 << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

int OpenForReading(const char* path, struct stat& info) {
  const int fd = ::_open(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) {
    // A folder cannot be opened here; it is refused as the POSIX side refuses it.
    struct stat folder;
    if (errno == EACCES && ::stat(path, &folder) == 0 && S_ISDIR(folder.st_mode)) errno = EISDIR;
    return -1;
  }
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::_close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

std::string ReadWholeFile(const std::filesystem::path& path, std::size_t limit) {
  struct stat info;
  const int fd = OpenForReading(path.string().c_str(), info);
  if (fd < 0) throw FileInputError(std::strerror(errno));
  struct Closer {
    int fd;
    ~Closer() { ::_close(fd); }
  } closer{fd};
  if (S_ISDIR(info.st_mode)) throw FileInputError(std::strerror(EISDIR));
  std::string bytes;
  if (S_ISREG(info.st_mode) && static_cast<std::size_t>(info.st_size) <= limit) {
    bytes.reserve(static_cast<std::size_t>(info.st_size));
  }
  char block[65536];
  for (;;) {
    const int n = ::_read(fd, block, sizeof block);
    if (n < 0) throw FileInputError(std::strerror(errno));
    if (n == 0) return bytes;
    if (bytes.size() + static_cast<std::size_t>(n) > limit) {
      throw FileInputError("longer than " + SizeText(limit) + ", the most that is read");
    }
    bytes.append(block, static_cast<std::size_t>(n));
  }
}

}  // namespace platform
