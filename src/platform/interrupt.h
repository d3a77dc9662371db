// SIGINT from a terminal stands for Ctrl-Break.
#pragma once

namespace platform {

void ArmInterruptAsBreak();
// True once SIGINT has arrived.
bool InterruptRequested();

}  // namespace platform
