#include "shell/catalogues.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "pictures/picture_files.h"
#include "platform/console.h"
#include "platform/text_file.h"

namespace {

struct CatalogueEntry {
  int key;
  std::string_view file;
};

constexpr CatalogueEntry MandelbrotTable[] = {
    {'A', "Man.qor"},      {'B', "Electric.qor"}, {'C', "Seahorse.qor"}, {'D', "Buds.qor"},
    {'E', "Whirlpol.qor"}, {'F', "Seaspirl.qor"}, {'G', "Filigree.qor"}, {'H', "What.qor"},
};

constexpr CatalogueEntry JuliaTable[] = {
    {'A', "Jul0.qor"}, {'B', "Jul1.qor"}, {'C', "Jul2.qor"}, {'D', "Jul3.qor"}, {'E', "Jul4.qor"},
    {'F', "Jul5.qor"}, {'G', "Jul6.qor"}, {'H', "Jul7.qor"}, {'I', "Jul8.qor"},
};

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
void RunCatalogue(std::string_view textName, const CatalogueEntry (&table)[N],
                  void (*showPicture)(std::string_view)) {
  std::uint64_t showingsOwed = 1;
  while (showingsOwed > 0) {
    --showingsOwed;
    ShowCatalogueText(textName);
    const int key = FoldToUpperCase(GetKey());
    if (key == 'X') continue;
    const CatalogueEntry* chosen = nullptr;
    for (const CatalogueEntry& entry : table)
      if (entry.key == key) chosen = &entry;
    if (chosen != nullptr) {
      showPicture(chosen->file);
      showingsOwed += 1;
    } else {
      showingsOwed += 2;
    }
  }
}

}  // namespace

void MandelbrotCatalogue() { RunCatalogue("MAN.TXT", MandelbrotTable, ShowFullFramePicture); }

void JuliaCatalogue() { RunCatalogue("JUL.TXT", JuliaTable, ShowMirroredPicture); }
