// The line editor of ReadIntegerLine, fed any key codes through the headless backend, one key
// a virtual millisecond: the values read, the exit code and the echo on the screen must be what
// the editing rules give. A 0 byte and the next byte are an extended key; 0 0 is Ctrl-Break.
#include <cstdint>
#include <string>
#include <vector>

#include "console_model.h"
#include "fuzz_support.h"
#include "platform/runtime/console.h"
#include "platform/runtime/integer_token.h"
#include "platform/runtime/runtime_error.h"

namespace {

using platform::headless::ScriptItem;

std::vector<std::int16_t> values;

void ReadLines() {
  for (;;) values.push_back(ReadIntegerLine());
}

struct Expected {
  std::vector<std::int16_t> values;
  int exitCode = 254;
  fuzz::ConsoleModel screen;
};

// The editing rules on the stream of codes the program reads.
Expected Edit(const std::vector<int>& codes, bool endsWithBreak) {
  Expected e;
  std::string line, previous;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const int c = codes[i];
    if (c == 0) {
      if (++i == codes.size()) return e;  // waiting for the scan code
    } else if (c == 13) {
      e.screen.Write("\r\n");
      previous = line;
      std::string typed = line;
      line.clear();
      std::size_t start = 0;
      while (start < typed.size() && platform::IsTokenSeparator(static_cast<unsigned char>(typed[start]))) ++start;
      if (start == typed.size()) continue;  // no token: the next line is read
      std::size_t end = start;
      while (end < typed.size() && static_cast<unsigned char>(typed[end]) > 32) ++end;
      const auto value =
          fuzz::ModelTokenValue(std::string_view(typed).substr(start, std::min<std::size_t>(end - start, 32)));
      if (!value) {
        e.exitCode = platform::kInvalidNumericFormat;
        return e;
      }
      e.values.push_back(static_cast<std::int16_t>(static_cast<std::uint32_t>(*value)));
    } else if (c == 8 || c == 19) {
      if (!line.empty()) {
        line.pop_back();
        e.screen.Write("\b \b");
      }
    } else if (c == 27 || c == 1) {
      for (; !line.empty(); line.pop_back()) e.screen.Write("\b \b");
    } else if (c == 4 || c == 6) {
      while (line.size() < previous.size() && line.size() < 126) {
        line += previous[line.size()];
        e.screen.Write(line.substr(line.size() - 1));
        if (c == 4) break;
      }
    } else if (c >= 32 && line.size() < 126) {
      line += static_cast<char>(c);
      e.screen.Write(line.substr(line.size() - 1));
    }
  }
  if (endsWithBreak) {
    e.exitCode = 255;
    e.screen.Write("^C\r\n");
  }
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<ScriptItem> keys;
  std::vector<int> codes;
  bool ctrlBreak = false;
  for (std::size_t i = 0; i < size && !ctrlBreak; ++i) {
    keys.push_back({ScriptItem::Kind::Wait, 1, {}});
    if (data[i] != 0) {
      keys.push_back({ScriptItem::Kind::Key, data[i], {}});
      codes.push_back(data[i]);
    } else if (i + 1 < size && data[i + 1] != 0) {
      keys.push_back({ScriptItem::Kind::ExtendedKey, data[++i], {}});
      codes.push_back(0);
      codes.push_back(data[i]);
    } else {
      keys.push_back({ScriptItem::Kind::Break, 0, {}});
      ctrlBreak = true;
    }
  }
  const Expected expected = Edit(codes, ctrlBreak);
  values.clear();
  const int code = fuzz::RunWithKeys(std::move(keys), ReadLines);
  if (code != expected.exitCode)
    fuzz::Fail("exit code " + std::to_string(code) + ", expected " + std::to_string(expected.exitCode));
  if (values != expected.values) fuzz::Fail("the values read differ from the editing rules' values");
  // The run-time error message is the program's own; the echo before it is compared elsewhere.
  if (code != platform::kInvalidNumericFormat) {
    if (const std::string difference = expected.screen.DifferenceFromScreen(); !difference.empty())
      fuzz::Fail(difference);
  }
  return 0;
}
