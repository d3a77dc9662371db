// The keys the program has read since its start, kept so that a screen can say how it was
// reached and a session can be kept and played again.
//
// Each key is kept with a typing time that makes a headless run of the keys see what this run
// saw: a key the program found waiting after a pause was typed at the end of that pause (so a
// cycling palette stops at the same step), a key it waited for was typed when it came. Two such
// times are kept, on two clocks that both count the program's pauses: a compact one, on which a
// key waited for comes at once (the shortest script that reaches the same screens), and a real
// one, on which it comes after as long as it took on the program's clock (a session as it was
// typed). Held in a byte a key when no time passed, a few more for a wait.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// What platform.cpp tells the history of the program's keyboard and clock.
void NoteSleeping(std::uint64_t milliseconds);  // a pause begins
void NoteSlept(std::uint64_t milliseconds);
void NotePolled(bool codeWaiting);
void NoteTaken(int code);  // a code 0..255, or kBreakWhileWaiting
void NoteBreakSeen();
// A screenshot of the session (NAME: a snapshot name), placed among the keys where its screen
// was. From any thread.
void NoteScreenshot(std::string_view name);
// Forgets everything: a new run starts.
void ResetKeyHistory();

enum class KeyTiming { Compact, Real };

struct HistoryItem {
  enum class Kind { Key, Break, Wait, Screenshot };
  Kind kind;
  std::uint64_t value = 0;  // Key: its code; Wait: milliseconds
  std::string_view name;    // Screenshot: valid during the call
};

// Every item so far, in order, with the waits of `timing` between them; screenshots only when
// asked for; with `untilNow`, a last wait up to the screen shown now (a palette that cycles on
// after its last key). From any thread; `visit` must not note anything.
void VisitKeyHistory(KeyTiming timing, bool screenshots, bool untilNow,
                     const std::function<void(const HistoryItem&)>& visit);

// The history as a key script: printable keys as themselves ("<" as <lt>), the others by their names, an extended key
// as one name where it has one, any other code as <code N>; waits as <wait MS>, screenshots as <snap NAME> when asked
// for; with `untilNow`, a wait up to the screen shown now. Nothing when the script would be longer than `longest`
// bytes.
std::optional<std::string> KeyHistoryScript(KeyTiming timing, bool screenshots, bool untilNow,
                                            std::size_t longest = std::string::npos);

// The most a saved screen carries: a million keys and more, far beyond what anyone types, yet a
// small part of a picture; a screen reached by a longer script carries none, so that a run of
// a very long script does not write it with every snapshot.
constexpr std::size_t kLongestSavedKeys = 1u << 20;

// The key script that leads from the start of the program to the screen shown now.
inline std::optional<std::string> KeysToThisScreen() {
  return KeyHistoryScript(KeyTiming::Compact, false, true, kLongestSavedKeys);
}

}  // namespace platform
