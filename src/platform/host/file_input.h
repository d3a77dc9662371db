// Opening files to read them: opening never waits (a FIFO without a writer is opened at once and
// reads as empty), and a file named by the user is read whole within a limit.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace platform {

// open(2) for reading without waiting for a FIFO's writer; reads on the descriptor then wait
// as usual. -1 and errno on failure; what the file is in `info`.
int OpenForReading(const char* path, struct stat& info);

// Called with the path of every file OpenForReading opens, just before, so that a file can be
// made the first time it is needed (the web page makes its standard pictures so); null: none.
void SetBeforeOpening(void (*hook)(const char* path));

// What went wrong, without the file's name: strerror's text, or what else is wrong.
class FileInputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole of a file; a folder is refused, and so is a file of more than `limit` bytes (read
// no further than that, so an endless device is refused in bounded memory).
std::string ReadWholeFile(const std::filesystem::path& path, std::size_t limit);

}  // namespace platform
