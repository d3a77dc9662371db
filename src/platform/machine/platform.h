// The machine the program runs on: video hardware, keyboard, clock, bell and the end of the run.
// Everything above this layer talks to these few functions; which backend (window, headless or the
// page) stands behind them is chosen once at start-up.
//
// Two namespaces: platform:: is the machine and our own layer over it (this file, the backends,
// the text writer, the run-time error stop). The global namespace holds the program's own
// services under the names its procedures call them by (GetKey, WriteText, Pause, OpenText…
// in console.h and text_file.h), with the program's rules (Ctrl-Break, the line editor). They are
// built on platform::, never the other way round: platform::TakeKeyCode is the raw keyboard
// buffer, GetKey the program's key read; platform::Sleep is the clock, Pause the program's
// pause.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace platform {

constexpr int kTextColumns = 80;
constexpr int kTextRows = 25;
constexpr int kVgaWidth = 320;
constexpr int kVgaHeight = 200;
constexpr int kVgaBytes = kVgaWidth * kVgaHeight;
constexpr int kDacRegisters = 256;
constexpr int kDacBytes = kDacRegisters * 3;

enum class VideoMode : std::uint8_t { Text = 0x03, Graphics = 0x13 };

// The video adapter as the program sees it. Only the program's thread writes it; a window
// backend reads it from its own thread, so every byte goes through PeekByte and PokeByte
// (relaxed atomic accesses: plain moves on x86).
struct VideoHardware {
  alignas(64) std::uint8_t vga[kVgaBytes];          // mode 13h: one palette index per pixel
  std::uint8_t text[kTextColumns * kTextRows * 2];  // mode 03h: character, attribute per cell
  std::uint8_t dac[kDacBytes];                      // six-bit levels; see SetDacRegisters
  std::atomic<VideoMode> mode{VideoMode::Text};
  std::atomic<int> cursorColumn{0};  // 0-based
  std::atomic<int> cursorRow{0};
  std::atomic<std::uint32_t> dacChanges{0};  // bumped by every DAC upload
};
extern VideoHardware video;

inline void PokeByte(std::uint8_t& where, std::uint8_t value) {
  std::atomic_ref<std::uint8_t>(where).store(value, std::memory_order_relaxed);
}
inline std::uint8_t PeekByte(const std::uint8_t& where) {
  return std::atomic_ref<std::uint8_t>(const_cast<std::uint8_t&>(where)).load(std::memory_order_relaxed);
}
// PokeByte for `count` bytes from `where`, eight at a time where they are aligned: as fast as
// memset, and each store still atomic for the reading thread.
// PokeByte for `count` bytes from `where` in video.vga, as few stores as memset makes: whole
// aligned 8-byte words, each atomic for the reading thread. A word the run covers only in part
// is stored with its other bytes as they are; only this thread writes them, so none is lost.
inline void PokeBytes(std::uint8_t* where, std::size_t count, std::uint8_t value) {
  if (count == 0) return;
  // Byte k of the eight from `table + 8 - first` is all ones from byte `first` of a word on,
  // whatever the machine's byte order.
  static constexpr std::uint8_t kTable[16] = {0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255};
  const auto from = [](std::uintptr_t first) {
    std::uint64_t mask;
    __builtin_memcpy(&mask, kTable + 8 - first, 8);
    return mask;
  };
  const auto put = [](std::uint64_t& word, std::uint64_t mask, std::uint64_t bytes) {
    const std::atomic_ref<std::uint64_t> ref(word);
    ref.store((ref.load(std::memory_order_relaxed) & ~mask) | (bytes & mask), std::memory_order_relaxed);
  };
  const std::uint64_t eight = 0x0101010101010101u * value;
  const auto start = reinterpret_cast<std::uintptr_t>(where), end = start + count;
  auto* word = reinterpret_cast<std::uint64_t*>(start & ~std::uintptr_t{7});
  auto* last = reinterpret_cast<std::uint64_t*>((end - 1) & ~std::uintptr_t{7});
  const std::uint64_t head = from(start % 8), tail = ~from((end - 1) % 8 + 1);
  if (word == last) {
    put(*word, head & tail, eight);
    return;
  }
  put(*word, head, eight);
  for (++word; word < last; ++word) std::atomic_ref<std::uint64_t>(*word).store(eight, std::memory_order_relaxed);
  put(*last, tail, eight);
}

// The VGA's sixteen text colours as DAC levels (black, blue, green, cyan, red, magenta, brown,
// light grey, then their bright forms); a mode set loads them into registers 0..15.
inline constexpr std::uint8_t kTextColourLevels[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63}, {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};

// Light grey on black: the attribute of a freshly set text mode.
constexpr std::uint8_t kDefaultTextAttribute = 0x07;

// Puts the video hardware back into its power-on state: text mode, blank screen, cursor home,
// standard text colours in the DAC.
void ResetVideoHardware();

// The memory of `mode` cleared (text: blanks in `textAttribute`; graphics: index 0) and the
// cursor homed, without changing the mode: the one way the screen is cleared.
void ClearScreenMemory(VideoMode mode, std::uint8_t textAttribute);
// Video BIOS function 00h: sets the mode, clears its memory (text: blanks in light grey on
// black; graphics: index 0), homes the cursor and, for the text mode, restores the standard
// text colours.
void SetVideoMode(VideoMode mode);

// Video BIOS function 10h/12h for all 256 registers at once. The DAC keeps the low six bits of
// each byte. The whole block changes together: a reader never sees half an upload.
void SetDacRegisters(const std::uint8_t (&rgb)[kDacBytes]);
void CopyDacRegisters(std::uint8_t (&rgb)[kDacBytes]);

// The keyboard buffer. Key codes are bytes: an ordinary key is its character code, an extended
// key is a 0 followed by its PC scan code, both in the buffer. Nothing is ever dropped.
bool BufferHasKeyCode();
constexpr int kBreakWhileWaiting = -1;
int TakeKeyCode();  // waits for a code; a code 0..255, or kBreakWhileWaiting
void EmptyKeyBuffer();
// Ctrl-Break: remembered until the program ends; it also leaves a code waiting.
bool BreakPending();

// The clock: milliseconds since the start of the run.
void Sleep(unsigned milliseconds);
std::uint64_t Milliseconds();
// For a loop of pauses that comes back to where it was after every `turnMilliseconds`: a clock
// that can leap (the headless one) moves on by as many whole turns as pass before anything
// could happen (a key typed, the end of the run) and returns how many; a real clock returns 0.
std::uint64_t LeapWholeTurns(std::uint64_t turnMilliseconds);

void Bell();

// The end of the run. Nothing returns from EndProgram: it unwinds to RunProgram, which hands
// the exit code back to main.
enum class EndReason { Normal, Break, RunTimeError, ScriptDone, WindowClosed };
[[noreturn]] void EndProgram(int exitCode, EndReason reason);
int RunProgram(const std::function<void()>& body);

}  // namespace platform
