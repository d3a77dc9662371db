// The headless backend: no window, a virtual clock and keys typed from a script.
//
// Keys are typed at a virtual typing time that starts at 0 and that only <wait MS> advances;
// a key enters the keyboard buffer when the virtual clock reaches its typing time. The clock
// moves only in Sleep (the program's pauses) and in a key read that would block (it jumps to
// the next typing time), so computation takes no virtual time and every run is exactly
// repeatable. The script is read as it is typed, never expanded: a run holds it in a few bytes
// a key, however many of them are typed at once.
//
// The run ends with exit code 254 when a key read would block and nothing is left to type, or
// in a pause when 60,000 virtual milliseconds have passed since the last key was typed or read,
// whichever is later. At every end the screen is written as snapshot "exit".
//
// <gif NAME> starts a recording of the graphics screen's palette (render/palette_recording.h)
// when key reading reaches it, and <gif>, another <gif NAME>, a whole turn, leaving the picture
// or the end of the run ends it and writes it; whole turns are not passed over meanwhile.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backends/headless/key_script.h"
#include "platform/machine/backend.h"
#include "platform/machine/exit_codes.h"
#include "platform/render/palette_recording.h"

namespace platform::headless {

constexpr std::uint64_t kIdleLimitMilliseconds = 60000;

// Takes snapshot NAME; throws std::runtime_error when it cannot, which ends the run with
// kExitSnapshotFailed after one line on stderr.
using SnapshotTaker = std::function<void(const std::string& name)>;

// Writes the recording NAME (<gif NAME> ... <gif>); throws std::runtime_error as a
// SnapshotTaker does. Without one, a script that records ends as a failed snapshot does.
using GifWriter = std::function<void(const std::string& name, const std::vector<PaletteFrame>& frames)>;

std::unique_ptr<Backend> MakeHeadlessBackend(KeyScript script, SnapshotTaker takeSnapshot, GifWriter writeGif = {});
std::unique_ptr<Backend> MakeHeadlessBackend(const std::vector<ScriptItem>& script, SnapshotTaker takeSnapshot,
                                             GifWriter writeGif = {});
// Snapshots as files in `snapshotDirectory` (snapshot.h), and recordings as NAME.gif there.
std::unique_ptr<Backend> MakeHeadlessBackend(KeyScript script, std::filesystem::path snapshotDirectory,
                                             GifSize gifSize = GifSize::Screen);
std::unique_ptr<Backend> MakeHeadlessBackend(const std::vector<ScriptItem>& script,
                                             std::filesystem::path snapshotDirectory,
                                             GifSize gifSize = GifSize::Screen);

// From another thread, for `headless` made by MakeHeadlessBackend (interrupt_watch.h): whether
// a Ctrl-Break is pending; and the end of the run at once with exit code 255, after the exit
// snapshot, once no file is half written. An exit snapshot that would wait (for a FIFO's
// reader) is left out; when the run is ending by itself already, its own exit snapshot is
// given up where it waits.
bool BreakPendingFromOutside(Backend& headless);
[[noreturn]] void EndAtOnce(Backend& headless);

}  // namespace platform::headless
