/*
 * Opens files without waiting and reads them whole up to a limit. ReadWholeFile relies on
 * OpenForReading for the descriptor and for the file's kind and size, and turns errno into a
 * FileInputError.
 */
#include "platform/host/file_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace platform {

namespace {

std::string SizeText(std::size_t bytes) {
  // 2097152 gives "2 MiB"; 1000 gives "1000 bytes".
  if (bytes % (1 << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

void (*beforeOpening)(const char* path) = nullptr;

}  // namespace

void SetBeforeOpening(void (*hook)(const char* path)) { beforeOpening = hook; }

int OpenForReading(const char* path, struct stat& info) {
  if (beforeOpening != nullptr) beforeOpening(path);
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  if (::fstat(fd, &info) != 0) {
    // close may change errno, so the first failure's is kept for the caller.
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  // Reads of a regular file (or a folder) never wait anyway; the others wait as they should.
  if (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) return fd;
  // Only O_NONBLOCK is cleared; the other status flags stay.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

std::string ReadWholeFile(const std::filesystem::path& path, std::size_t limit) {
  struct stat info;
  const int fd = OpenForReading(path.c_str(), info);
  if (fd < 0) throw FileInputError(std::strerror(errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  if (S_ISDIR(info.st_mode)) throw FileInputError(std::strerror(EISDIR));
  // Refused before any of it is read, or any memory taken for it.
  if (S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) > limit) {
    throw FileInputError("longer than " + SizeText(limit) + ", the most that is read");
  }
  std::string bytes;
  // st_size is known to be within limit here, so the reservation is bounded.
  if (S_ISREG(info.st_mode)) bytes.reserve(static_cast<std::size_t>(info.st_size));
  char block[65536];
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw FileInputError(std::strerror(errno));
    if (n == 0) return bytes;
    // Checked again because a device or FIFO has no size to go by and a regular file may have
    // grown since fstat; exactly limit bytes still pass.
    if (bytes.size() + static_cast<std::size_t>(n) > limit) {
      throw FileInputError("longer than " + SizeText(limit) + ", the most that is read");
    }
    bytes.append(block, static_cast<std::size_t>(n));
  }
}

}  // namespace platform
