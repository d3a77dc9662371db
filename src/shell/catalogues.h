// The two picture catalogues: "MAN.TXT" and "JUL.TXT" shown as they are, one key to choose a
// picture, X back to the main menu.
#pragma once

void MandelbrotCatalogue();
void JuliaCatalogue();
