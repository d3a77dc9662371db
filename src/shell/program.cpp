#include "shell/program.h"

#include "platform/machine/floating_point.h"
#include "platform/runtime/console.h"

// The run-time starts the floating-point unit (whether the environment's "87" asks for the
// unit or its emulation changes no picture, so it is not read), then the console.
void StartProgram() {
  platform::StartFloatingPoint();
  StartConsole();
  TitleScreen();
  MainMenu();
}
