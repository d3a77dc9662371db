#include "platform/headless/snapshot.h"

#include <signal.h>

#include <fstream>
#include <stdexcept>

#include "platform/cp437.h"
#include "platform/platform.h"
#include "platform/png_file.h"

namespace platform::headless {

namespace {

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// A snapshot is written whole: a request to end (SIGTERM, SIGHUP) waits until its files are
// complete and then ends the process as usual, leaving no half-written file behind.
class HoldTermination {
 public:
  HoldTermination() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGTERM);
    sigaddset(&held, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &held, &before_);
  }
  ~HoldTermination() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  HoldTermination(const HoldTermination&) = delete;
  HoldTermination& operator=(const HoldTermination&) = delete;

 private:
  sigset_t before_;
};

}  // namespace

void WriteSnapshot(const std::filesystem::path& directory, const std::string& name) {
  const HoldTermination hold;
  const bool graphics = video.mode.load() == VideoMode::Graphics;
  const std::filesystem::path stem = directory / name;
  auto withExtension = [&](const char* extension) { return std::filesystem::path(stem.string() + extension); };

  WritePng(withExtension(".png"), RenderScreen(true, false));
  WriteFile(withExtension(".state"), std::string("mode=") + (graphics ? "graphics" : "text") + "\ncursor=" +
                                         std::to_string(video.cursorColumn.load() + 1) + "," +
                                         std::to_string(video.cursorRow.load() + 1) + "\n");
  if (graphics) {
    std::string vga(kVgaBytes, '\0');
    for (int i = 0; i < kVgaBytes; ++i) vga[i] = static_cast<char>(PeekByte(video.vga[i]));
    WriteFile(withExtension(".vga"), vga);
    std::uint8_t dac[kDacBytes];
    CopyDacRegisters(dac);
    WriteFile(withExtension(".dac"), std::string(reinterpret_cast<const char*>(dac), kDacBytes));
    return;
  }
  std::string text, attributes;
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const int cell = (row * kTextColumns + column) * 2;
      text += Cp437ToUtf8(PeekByte(video.text[cell]));
      attributes += static_cast<char>(PeekByte(video.text[cell + 1]));
    }
    text += '\n';
  }
  WriteFile(withExtension(".txt"), text);
  WriteFile(withExtension(".attr"), attributes);
}

}  // namespace platform::headless
