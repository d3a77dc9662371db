// What the fuzz targets share: files in memory, the program run in-process, and plain models
// of the text-file rules to check the real services against.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backends/headless/key_script.h"
#include "platform/runtime/text_file.h"

namespace fuzz {

// Stops the fuzzer with a message: the input broke a property of the program.
[[noreturn]] void Fail(const std::string& what);

// A file in memory that the text-file services open by its name.
class MemoryFile {
 public:
  MemoryFile();
  void Write(std::string_view bytes);
  const std::string& name() const { return name_; }

 private:
  int descriptor_;
  std::string name_;
};

// Inputs that begin with byte 1 and a count k stand for kTextFileBufferSize - k bytes of `pad`
// and then the rest: the text-file buffer holds that many bytes, so this puts what follows
// across its edge.
std::string WithBufferEdge(std::string_view input, char pad);

// Runs `body` as the program, with the video hardware and console as at power-on on the bare
// machine: for code that reads no keys. Returns the exit code. Run-time error messages are
// left out (every bad input gives one).
int RunWithoutKeys(const std::function<void()>& body);
// The same under the headless backend typing these items, without its exit snapshot.
int RunWithKeys(std::vector<platform::headless::ScriptItem> keys, const std::function<void()>& body);

// The text-file rules, written out plainly.
struct TextModel {
  std::string_view data;
  std::size_t position = 0;

  bool EndOfText() const { return position >= data.size() || data[position] == 26; }
  // The low 16 bits of the next token, or nothing for a token that is not a number.
  std::optional<std::int16_t> ReadInteger();
  std::string ReadTextLine(std::size_t maxLength);
  void EndLine();
};

// An integer token's value by the rules, independent of the program's conversion.
std::optional<std::int32_t> ModelTokenValue(std::string_view token);

}  // namespace fuzz
