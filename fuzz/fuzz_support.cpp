/*
 * Gives the fuzz targets a file in memory, two ways to run a body in-process, and a second
 * implementation of the text-reading rules to compare with. A target can write its bytes with
 * MemoryFile::Write, predict the result with TextModel or ModelTokenValue, run the real code and
 * call Fail on a difference. Both runners install their own backend first and then reset the video
 * hardware and console, so no run starts from the screen of the one before. TextModel's methods
 * share one position, so the order of the calls decides which bytes each of them consumes.
 */
#include "fuzz_support.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/backends/headless/headless_backend.h"
#include "platform/machine/backend.h"
#include "platform/machine/forwarding_backend.h"
#include "platform/machine/platform.h"
#include "platform/runtime/console.h"

namespace fuzz {

namespace {

// The bare machine and the headless backend, both without the run-time error message on
// standard error (every bad input gives one); the headless one also without the snapshot at the
// end of the run, which would cost more than the run itself.
class QuietBare final : public platform::BareBackend {
 public:
  void ReportRunTimeError(std::string_view) override {}
};

class QuietHeadless final : public platform::ForwardingBackend {
 public:
  using ForwardingBackend::ForwardingBackend;
  void ReportRunTimeError(std::string_view) override {}
  void ProgramEnding(int, platform::EndReason) override {}
};

// Byte 26 ends the text, so skipping separators must stop at it although it is below 32.
bool IsSeparator(unsigned char c) { return c <= 32 && c != 26; }

}  // namespace

void Fail(const std::string& what) {
  // dprintf goes straight to the descriptor; text in a stdio buffer could be lost, because abort
  // need not flush it.
  dprintf(2, "\nPROPERTY BROKEN: %s\n", what.c_str());
  std::abort();
}

MemoryFile::MemoryFile() {
  descriptor_ = memfd_create("fuzz-input", 0);
  if (descriptor_ < 0) Fail("memfd_create failed");
  // This path lets code that opens files by name reach a file without a directory entry, as long
  // as the descriptor stays open.
  name_ = "/proc/self/fd/" + std::to_string(descriptor_);
}

void MemoryFile::Write(std::string_view bytes) {
  // Emptying the file first keeps the tail of a longer earlier input from following a shorter one.
  if (ftruncate(descriptor_, 0) != 0) Fail("ftruncate failed");
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = pwrite(descriptor_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n <= 0) Fail("pwrite failed");
    done += static_cast<std::size_t>(n);
  }
}

std::string WithBufferEdge(std::string_view input, char pad) {
  if (input.size() < 2 || input[0] != 1) return std::string(input);
  // Bytes 1, 2 and then "-15" give kTextFileBufferSize - 2 pads and "-15", so "-1" ends one buffer
  // and "5" starts the next. The cast keeps a count above 127 from turning negative and
  // lengthening the padding.
  return std::string(kTextFileBufferSize - static_cast<unsigned char>(input[1]), pad) + std::string(input.substr(2));
}

int RunWithoutKeys(const std::function<void()>& body) {
  QuietBare backend;
  const platform::BackendInstalled installed(&backend);
  platform::ResetVideoHardware();
  ResetConsole();
  return platform::RunProgram(body);
}

int RunWithKeys(std::vector<platform::headless::ScriptItem> keys, const std::function<void()>& body) {
  QuietHeadless backend(platform::headless::MakeHeadlessBackend(std::move(keys), "/nonexistent"));
  const platform::BackendInstalled installed(&backend);
  platform::ResetVideoHardware();
  ResetConsole();
  return platform::RunProgram(body);
}

std::optional<std::int16_t> TextModel::ReadInteger() {
  while (position < data.size() && IsSeparator(static_cast<unsigned char>(data[position]))) ++position;
  // Running out of text is no error here: "5" gives 5 and then 0.
  if (EndOfText()) return 0;
  const std::size_t start = position;
  while (position < data.size() && static_cast<unsigned char>(data[position]) > 32) ++position;
  // Only 32 characters count, but position has passed the whole token, so its tail is not read as
  // another one.
  const std::string_view token = data.substr(start, std::min<std::size_t>(position - start, 32));
  const auto value = ModelTokenValue(token);
  if (!value) return std::nullopt;
  // 40000 becomes -25536 and 65535 becomes -1.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(*value)));
}

std::string TextModel::ReadTextLine(std::size_t maxLength) {
  std::string line;
  // Neither the carriage return nor byte 26 is consumed; EndLine deals with them. A line feed on
  // its own is an ordinary character.
  while (line.size() < maxLength && position < data.size() && data[position] != 13 && data[position] != 26)
    line += data[position++];
  return line;
}

void TextModel::EndLine() {
  while (!EndOfText()) {
    if (data[position++] == 13) {
      if (position < data.size() && data[position] == 10) ++position;
      return;
    }
  }
}

std::optional<std::int32_t> ModelTokenValue(std::string_view token) {
  bool negative = false;
  if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
    negative = token[0] == '-';
    token.remove_prefix(1);
  }
  const bool hex = !token.empty() && token[0] == '$';
  if (hex) token.remove_prefix(1);
  if (token.empty()) return std::nullopt;
  const std::string_view digits = hex ? "0123456789abcdefABCDEF" : "0123456789";
  if (token.find_first_not_of(digits) != std::string_view::npos) return std::nullopt;
  // Leading zeros do not count towards the length limit, and the 8 or 10 digits left cannot
  // overflow strtoull.
  const std::size_t first = token.find_first_not_of('0');
  const std::string_view significant = first == std::string_view::npos ? "0" : token.substr(first);
  if (significant.size() > (hex ? 8u : 10u)) return std::nullopt;
  const unsigned long long magnitude = std::strtoull(std::string(significant).c_str(), nullptr, hex ? 16 : 10);
  if (hex) {
    const auto pattern = static_cast<std::uint32_t>(magnitude);
    // Unsigned subtraction wraps, so -$1 and $FFFFFFFF both give -1.
    return static_cast<std::int32_t>(negative ? 0u - pattern : pattern);
  }
  if (magnitude > 2147483647ull) return std::nullopt;
  return static_cast<std::int32_t>(negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude));
}

}  // namespace fuzz
