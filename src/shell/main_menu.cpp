#include "pictures/bifurcation.h"
#include "pictures/sierpinski.h"
#include "platform/runtime/console.h"
#include "shell/catalogues.h"
#include "shell/program.h"

namespace {

void ShowMainMenu() {
  platform::ShowingScreen("the main menu");
  ClearTextScreen();
  WriteLine();
  WriteLine();
  WriteLine();
  WriteLine("     MORVETH");
  WriteLine("            Version 2.00 ");
  WriteLine();
  WriteLine("     Mandelbrot ........... M ");
  WriteLine("     Julia ................ J ");
  WriteLine("     Sierpinski Triangle .. S ");
  WriteLine("     Bifurcation .......... B ");
  WriteLine("     Exit ................. X ");
  WriteLine();
  WriteLine("     Press a selection. ");
}

}  // namespace

// Each selection shows the menu again. The menu runs as a loop, so no number of selections
// can exhaust anything; the screens and keys are those of a menu that calls itself.
void MainMenu() {
  for (;;) {
    ShowMainMenu();
    switch (FoldToUpperCase(GetKey())) {
      case 'M': MandelbrotCatalogue(); break;
      case 'J': JuliaCatalogue(); break;
      case 'S':
        platform::ShowingScreen("the Sierpinski triangle's level prompt");
        SierpinskiTriangle();
        break;
      case 'B':
        platform::ShowingScreen("the bifurcation diagram");
        BifurcationDiagram();
        break;
      case 'X': platform::ShowingScreen("the farewell"); FarewellScreen();
      default: break;
    }
  }
}
