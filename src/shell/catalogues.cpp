#include "shell/catalogues.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "pictures/picture_files.h"
#include "platform/runtime/console.h"
#include "platform/runtime/text_file.h"
#include "standard_pictures.h"

namespace {

// The key tables: key A opens the first file, B the second, and so on. The files are named
// once for the program, its build and qortool, in data/pictures.recipes.
constexpr const auto& MandelbrotTable = kMandelbrotPictures;  // A..H
constexpr const auto& JuliaTable = kJuliaPictures;            // A..I
static_assert(std::size(MandelbrotTable) == 8 && std::size(JuliaTable) == 9);

constexpr int kCatalogueLineLength = 80;

void ShowCatalogueText(std::string_view name) {
  ClearTextScreen();
  TextFile file;
  OpenText(file, name);
  while (!EndOfText(file)) {
    const std::string line = ReadTextLine(file, kCatalogueLineLength);
    EndLine(file);
    WriteLine(line);
  }
  CloseText(file);
}

// A catalogue shows itself again after a picture, and twice more after an unlisted key, each
// showing ending with its own X. Rather than calling itself it keeps count of the showings
// still owed: the screens and the X presses needed are the same, and nothing piles up.
template <std::size_t N>
void RunCatalogue(std::string_view textName, const std::string_view (&table)[N], void (*showPicture)(std::string_view),
                  std::string_view kind) {
  std::uint64_t showingsOwed = 1;
  while (showingsOwed > 0) {
    --showingsOwed;
    platform::ShowingScreen(std::string("the ").append(kind).append(" catalogue"));
    ShowCatalogueText(textName);
    const int key = FoldToUpperCase(GetKey());
    if (key == 'X') continue;
    if (key >= 'A' && key < static_cast<int>('A' + N)) {
      const std::string_view file = table[key - 'A'];
      platform::ShowingScreen(std::string(kind)
                                  .append(" picture ")
                                  .append(1, static_cast<char>(key))
                                  .append(" (")
                                  .append(file.substr(0, file.find('.')))
                                  .append(")"));
      platform::ShowingPreset(1);  // a picture opens with the first palette
      showPicture(table[key - 'A']);
      showingsOwed += 1;
    } else {
      showingsOwed += 2;
    }
  }
}

}  // namespace

void MandelbrotCatalogue() { RunCatalogue("MAN.TXT", MandelbrotTable, ShowFullFramePicture, "Mandelbrot"); }

void JuliaCatalogue() { RunCatalogue("JUL.TXT", JuliaTable, ShowMirroredPicture, "Julia"); }
