// The headless backend: no window, a virtual clock and keys typed from a script.
//
// Keys are typed at a virtual typing time that starts at 0 and that only <wait MS> advances;
// a key enters the keyboard buffer when the virtual clock reaches its typing time. The clock
// moves only in Sleep (the program's pauses) and in a key read that would block (it jumps to the next typing time),
// so computation takes no virtual time and every run is exactly repeatable.
//
// The run ends with exit code 254 when a key read would block and nothing is left to type, or
// when 60,000 virtual milliseconds pass after the last typing time. At every end the screen is
// written as snapshot "exit".
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/exit_codes.h"
#include "platform/headless/key_script.h"

namespace platform::headless {

constexpr std::uint64_t kIdleLimitMilliseconds = 60000;

// Takes snapshot NAME; throws std::runtime_error when it cannot, which ends the run with
// kExitSnapshotFailed after one line on stderr.
using SnapshotTaker = std::function<void(const std::string& name)>;

std::unique_ptr<Backend> MakeHeadlessBackend(std::vector<ScriptItem> script, SnapshotTaker takeSnapshot);
// Snapshots as files in `snapshotDirectory` (snapshot.h).
std::unique_ptr<Backend> MakeHeadlessBackend(std::vector<ScriptItem> script,
                                             std::filesystem::path snapshotDirectory);

}  // namespace platform::headless
