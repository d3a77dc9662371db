/*
 * Keeps the one video state and passes keyboard, clock and bell calls on to the installed backend,
 * noting in the key history what the program got from it. A screen change is written into video
 * first and the backend is told afterwards, so it finds the new state. RunProgram brackets a run:
 * it resets the notes, calls the body and receives the exit code that EndProgram throws to it.
 */
#include "platform/machine/platform.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/machine/backend.h"
#include "platform/machine/exit_codes.h"
#include "platform/machine/key_history.h"
#include "platform/machine/screen_title.h"

namespace platform {

VideoHardware video;

namespace {

// Initialised at compile time, so installed points at a usable backend even while other files'
// static objects are being constructed.
constinit BareBackend bare;
Backend* installed = &bare;
std::mutex dacLock;

// Not derived from std::exception, so a handler for that type lets it pass; a catch (...) on the
// way to RunProgram must rethrow it.
struct ProgramEnd {
  int exitCode;
};

void LoadDefaultDac() {
  std::uint8_t rgb[kDacBytes] = {};
  // Only 16 * 3 = 48 bytes are copied, so registers 16..255 become black.
  std::memcpy(rgb, kTextColourLevels, sizeof kTextColourLevels);
  SetDacRegisters(rgb);
}

}  // namespace

void Backend::ReportRunTimeError(std::string_view message) {
  // A string_view need not end in a null byte, so its length goes along as the precision.
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
}

int BareBackend::TakeKeyCode() { EndProgram(kExitScriptDone, EndReason::ScriptDone); }

void InstallBackend(Backend* backend) { installed = backend ? backend : &bare; }
Backend* InstalledBackend() { return installed; }

void ClearScreenMemory(VideoMode mode, std::uint8_t textAttribute) {
  if (mode == VideoMode::Graphics) {
    PokeBytes(video.vga, kVgaBytes, 0);
  } else {
    for (int i = 0; i < kTextColumns * kTextRows; ++i) {
      PokeByte(video.text[2 * i], ' ');
      PokeByte(video.text[2 * i + 1], textAttribute);
    }
  }
  video.cursorColumn = 0;
  video.cursorRow = 0;
}

void SetVideoMode(VideoMode mode) {
  ClearScreenMemory(mode, kDefaultTextAttribute);
  LoadDefaultDac();
  video.mode = mode;
  installed->VideoModeSet();
}

void ResetVideoHardware() {
  PokeBytes(video.vga, kVgaBytes, 0);
  SetVideoMode(VideoMode::Text);
}

void SetDacRegisters(const std::uint8_t (&rgb)[kDacBytes]) {
  {
    std::lock_guard<std::mutex> hold(dacLock);
    for (int i = 0; i < kDacBytes; ++i) video.dac[i] = rgb[i] & 63;
    video.dacChanges.fetch_add(1, std::memory_order_release);
  }
  // Called after the lock is released: the mutex is not recursive, so a backend that copies the
  // DAC from DacSet would otherwise deadlock.
  installed->DacSet();
}

void CopyDacRegisters(std::uint8_t (&rgb)[kDacBytes]) {
  std::lock_guard<std::mutex> hold(dacLock);
  std::memcpy(rgb, video.dac, kDacBytes);
}

// The key history (key_history.h) sees what the program sees of the keyboard and the clock.
bool BufferHasKeyCode() {
  const bool waiting = installed->BufferHasKeyCode();
  NotePolled(waiting);
  return waiting;
}
int TakeKeyCode() {
  const int code = installed->TakeKeyCode();
  NoteTaken(code);
  return code;
}
void EmptyKeyBuffer() { installed->EmptyKeyBuffer(); }
bool BreakPending() {
  const bool pending = installed->BreakPending();
  if (pending) NoteBreakSeen();
  return pending;
}
void Sleep(unsigned milliseconds) {
  NoteSleeping(milliseconds);
  installed->Sleep(milliseconds);
  NoteSlept(milliseconds);
}
std::uint64_t Milliseconds() { return installed->Milliseconds(); }
std::uint64_t LeapWholeTurns(std::uint64_t turnMilliseconds) {
  const std::uint64_t turns = installed->LeapWholeTurns(turnMilliseconds);
  NoteSlept(turns * turnMilliseconds);
  return turns;
}
void Bell() { installed->Bell(); }

void EndProgram(int exitCode, EndReason reason) {
  // Told before the throw, while the body's objects still exist.
  installed->ProgramEnding(exitCode, reason);
  throw ProgramEnd{exitCode};
}

int RunProgram(const std::function<void()>& body) {
  ResetKeyHistory();
  ResetScreenTitle();
  try {
    body();
  } catch (const ProgramEnd& end) {
    return end.exitCode;
  }
  // The program's procedures end the run themselves; returning is a normal end.
  installed->ProgramEnding(0, EndReason::Normal);
  return 0;
}

}  // namespace platform
