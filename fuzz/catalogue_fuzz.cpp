// The catalogue reader: any file as "MAN.TXT", shown by the real Mandelbrot catalogue, must give
// the screen that its lines give by the text-file and console rules; and the line reading
// alone must give exactly those lines.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console_model.h"
#include "fuzz_support.h"
#include "platform/runtime/text_file.h"
#include "shell/catalogues.h"

namespace {

fuzz::MemoryFile* file;
const char* catalogueFolder;
std::vector<std::string> lines;

void ReadLines() {
  TextFile f;
  OpenText(f, file->name());
  while (!EndOfText(f)) {
    lines.push_back(ReadTextLine(f, 80));
    EndLine(f);
  }
  CloseText(f);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  file = new fuzz::MemoryFile;
  // The catalogue opens "MAN.TXT" in the current folder: there it is the file in memory.
  // Into the folder only while the catalogue runs: the fuzzer reads its corpus by relative names.
  static char folder[] = "/tmp/morveth-fuzz-XXXXXX";
  if (!mkdtemp(folder) || symlink(file->name().c_str(), (std::string(folder) + "/MAN.TXT").c_str()) != 0)
    fuzz::Fail("cannot make the catalogue's folder");
  catalogueFolder = folder;
  std::atexit([] {
    unlink((std::string(folder) + "/MAN.TXT").c_str());
    rmdir(folder);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes = fuzz::WithBufferEdge(std::string_view(reinterpret_cast<const char*>(data), size), 'p');
  std::vector<std::string> expected;
  fuzz::TextModel text{bytes};
  fuzz::ConsoleModel screen;
  while (!text.EndOfText()) {
    expected.push_back(text.ReadTextLine(80));
    text.EndLine();
    screen.WriteLine(expected.back());
  }
  file->Write(bytes);

  const int here = open(".", O_RDONLY | O_DIRECTORY);
  if (here < 0 || chdir(catalogueFolder) != 0) fuzz::Fail("cannot change to the catalogue's folder");
  const int code = fuzz::RunWithKeys({{platform::headless::ScriptItem::Kind::Key, 'X', {}}}, MandelbrotCatalogue);
  if (fchdir(here) != 0 || close(here) != 0) fuzz::Fail("cannot change back");
  if (code != 0) fuzz::Fail("the catalogue ended with " + std::to_string(code));
  if (const std::string difference = screen.DifferenceFromScreen(); !difference.empty()) fuzz::Fail(difference);

  lines.clear();
  if (fuzz::RunWithoutKeys(ReadLines) != 0) fuzz::Fail("reading the lines failed");
  if (lines != expected) fuzz::Fail("the lines read differ from the rules' lines");
  return 0;
}
