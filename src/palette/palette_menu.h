// The palette menu that follows a stored picture: keys 1 to 4 load a preset, S and R cycle the
// colours until the next key, X leaves. Nothing is drawn; only the palette changes.
#pragma once

void PaletteMenu();
