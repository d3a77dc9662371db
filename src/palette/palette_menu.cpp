#include "palette/palette_menu.h"

#include "palette/palette_table.h"
#include "platform/runtime/console.h"

namespace {

constexpr int kCycleStepMs = 100;

// One step before the first test, so a key already waiting still turns the palette once. The
// key that stops the cycle is left waiting: it is the menu's next command. After 256 steps the
// palette is back where it was, so a turn in which no key can come may be passed over.
void CyclePalette(void (*rotate)(PaletteColours&)) {
  for (;;) {
    rotate(PaletteTable);
    platform::ShowingCycleStep(rotate == RotatePaletteDown ? 1 : -1);
    Pause(kCycleStepMs);
    if (KeyWaiting()) return;
    PassWholeTurns(kCycleStepMs * static_cast<int>(PaletteTable.size()));
  }
}

void LoadPreset(void (*preset)(PaletteColours&), int number) {
  platform::ShowingPreset(number);
  ClearPalette(PaletteTable);
  preset(PaletteTable);
  UploadPalette(PaletteTable);
}

}  // namespace

void PaletteMenu() {
  // The keyboard buffer is not emptied: keys typed while the picture was drawn come first.
  for (;;) {
    switch (FoldToUpperCase(GetKey())) {
      case 'S': CyclePalette(RotatePaletteDown); break;
      case 'R': CyclePalette(RotatePaletteUp); break;
      case '1': LoadPreset(SetRampPalette, 1); break;
      case '2': LoadPreset(SetBandPalette, 2); break;
      case '3': LoadPreset(SetInterleavedRampPalette, 3); break;
      case '4': LoadPreset(SetInterleavedBandPalette, 4); break;
      case 'X': return;
      default: break;
    }
  }
}
