// SIGINT from a terminal stands for Ctrl-Break. Each program watches for it on a thread of its
// own (backends/headless/interrupt_watch.h, backends/window/signals.h) and notes it here for the backend to see.
#pragma once

namespace platform {

// Notes a SIGINT; returns whether one had been noted before.
bool NoteInterrupt();
// True once SIGINT has arrived.
bool InterruptRequested();

}  // namespace platform
