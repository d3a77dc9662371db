/*
 * Shows the parting thanks, pauses, then ends the program without returning to the menu.
 */
#include "platform/runtime/console.h"
#include "shell/program.h"

void FarewellScreen() {
  ClearTextScreen();
  WriteLine();
  WriteLine(" Thank you for using QOR ");
  Pause(550);
  ClearTextScreen();
  EndProgramNormally();
}
