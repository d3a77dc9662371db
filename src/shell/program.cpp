#include "shell/program.h"

#include "platform/console.h"
#include "platform/floating_point.h"

// The run-time starts the floating-point unit (whether the environment's "87" asks for the
// unit or its emulation changes no picture, so it is not read), then the console.
void StartProgram() {
  platform::StartFloatingPoint();
  StartConsole();
  TitleScreen();
  MainMenu();
}
