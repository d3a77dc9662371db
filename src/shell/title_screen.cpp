/*
 * Shows the title until a key is pressed; StartProgram calls it once the console is up, before the
 * menu.
 */
#include "platform/runtime/console.h"
#include "shell/program.h"

void TitleScreen() {
  platform::ShowingScreen("the title screen");
  ClearTextScreen();
  WriteLine();
  WriteLine(" MORVETH ");
  WriteLine();
  WriteLine("        QOR v. 2.0 ");
  WriteLine();
  WriteLine(" Fractal pictures for the VGA, in 256 colours.");
  WriteLine(" Made by the MORVETH team.");
  WaitForKey();
}
