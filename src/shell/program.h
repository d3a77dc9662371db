// The program from start to end: console start, title screen, main menu.
#pragma once

void StartProgram();

void TitleScreen();
void MainMenu();
[[noreturn]] void FarewellScreen();
