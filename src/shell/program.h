// The program from start to end: console start, title screen, main menu.
#pragma once

void StartProgram();

void TitleScreen();
void MainMenu();
[[noreturn]] void FarewellScreen();

// "a" to "z" become capitals; every other code stays as it is.
constexpr int FoldToUpperCase(int code) { return code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code; }
