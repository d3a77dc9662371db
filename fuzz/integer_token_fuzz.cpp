// The integer-token reader: the conversion of a stored token, and tokens read one after
// another from a file through the text-file services, both checked against the rules.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/runtime/integer_token.h"
#include "platform/runtime/runtime_error.h"
#include "platform/runtime/text_file.h"

namespace {

// File and results are globals because ReadAllIntegers runs as a body without arguments. What it
// stored before a run-time error ended the run can still be compared afterwards.
fuzz::MemoryFile* file;
std::vector<std::int16_t> values;

void ReadAllIntegers() {
  TextFile f;
  OpenText(f, file->name());
  while (!EndOfText(f)) values.push_back(ReadInteger(f));
  CloseText(f);
}

void CheckConversion(std::string_view data) {
  std::string token;
  // Separators are dropped rather than ending the token, so "1 2" is tried as "12", and the token
  // is cut at the longest length the reader stores.
  for (const char c : data)
    if (!platform::IsTokenSeparator(static_cast<unsigned char>(c)) && token.size() < platform::kStoredTokenLength)
      token += c;
  if (token.empty()) return;
  const platform::IntegerToken got = platform::ConvertIntegerToken(token);
  const auto expected = fuzz::ModelTokenValue(token);
  // An invalid token must also come back with the value 0.
  if (got.valid != expected.has_value() || (got.valid && got.value != *expected) || (!got.valid && got.value != 0))
    fuzz::Fail("token '" + token + "' converts to " + std::to_string(got.value) + (got.valid ? "" : " (invalid)"));
}

void CheckFile(std::string_view data) {
  fuzz::TextModel model{data};
  std::vector<std::int16_t> expected;
  bool invalid = false;
  while (!model.EndOfText()) {
    // The model stops at the first bad token as the run does: "7 x 8" expects the single value 7
    // and the exit code kInvalidNumericFormat.
    const auto v = model.ReadInteger();
    if (!v) {
      invalid = true;
      break;
    }
    expected.push_back(*v);
  }
  file->Write(data);
  values.clear();
  const int code = fuzz::RunWithoutKeys(ReadAllIntegers);
  if (code != (invalid ? platform::kInvalidNumericFormat : 0)) fuzz::Fail("exit code " + std::to_string(code));
  if (values != expected) fuzz::Fail("the values read differ from the rules' values");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  file = new fuzz::MemoryFile;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckConversion(bytes);
  // Spaces are separators, so the padding moves tokens across the buffer's edge without becoming
  // part of one.
  CheckFile(fuzz::WithBufferEdge(bytes, ' '));
  return 0;
}
