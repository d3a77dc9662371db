#include "shell/program.h"

#include "platform/console.h"

void StartProgram() {
  StartConsole();
  TitleScreen();
  MainMenu();
}
