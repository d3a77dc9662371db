// Every exit code of the program, in one place (the README's table lists them for users).
#pragma once

namespace platform {

enum ExitCode : int {
  kExitNormal = 0,         // Exit chosen in the main menu
  kExitUsage = 64,         // a mistake on the command line or in a key script: one line on stderr
  kExitBadInput = 65,      // a picture given to --replay is damaged or not a screen of ours
  kExitNoInput = 66,       // a file given to --replay cannot be read
  kExitNoDisplay = 69,     // no window can be opened
  kExitWindowFailed = 70,  // the window broke down while the program ran
  kExitNoResources = 71,   // the system gave no thread or no memory (as EX_OSERR): one line on stderr
  kExitCannotWrite = 74,   // a file could not be written: a snapshot, or --help on standard output
  kExitSnapshotFailed = kExitCannotWrite,
  kExitScriptDone = 254,  // headless: the key script ran out
  kExitBreak = 255,       // Ctrl-Break, or the window closed
};

// The run-time error stop ends the run with its error number as the exit code.
enum RunTimeErrorNumber : int {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kFileAccessDenied = 5,
  kFileNotOpen = 103,  // a file used that is not open: the program never does
  kInvalidNumericFormat = 106,
  kDiskReadError = 162,
  kStackOverflow = 202,
  kFloatingPointOverflow = 205,
};

}  // namespace platform
