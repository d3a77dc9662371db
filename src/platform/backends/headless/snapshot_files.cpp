/*
 * Copies the shared video state into byte strings, one for each file of a snapshot, and writes
 * nothing itself.
 */
#include "platform/backends/headless/snapshot_files.h"

#include "platform/machine/cp437.h"
#include "platform/machine/platform.h"

namespace platform::headless {

std::vector<SnapshotFile> SnapshotFiles() {
  // Read once, so the .state file and the choice of the others agree even if the mode changes
  // meanwhile.
  const bool graphics = video.mode.load() == VideoMode::Graphics;
  std::vector<SnapshotFile> files;
  files.push_back({".state", std::string("mode=") + (graphics ? "graphics" : "text") +
                                 "\ncursor=" + std::to_string(video.cursorColumn.load() + 1) + "," +
                                 std::to_string(video.cursorRow.load() + 1) + "\n"});
  if (graphics) {
    std::string vga(kVgaBytes, '\0');
    for (int i = 0; i < kVgaBytes; ++i) vga[i] = static_cast<char>(PeekByte(video.vga[i]));
    files.push_back({".vga", std::move(vga)});
    std::uint8_t dac[kDacBytes];
    CopyDacRegisters(dac);
    files.push_back({".dac", std::string(reinterpret_cast<const char*>(dac), kDacBytes)});
    return files;
  }
  std::string text, attributes;
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      // A cell is two bytes, character then attribute: with 80 columns, row 1, column 2 starts at
      // byte 164.
      const int cell = (row * kTextColumns + column) * 2;
      text += Cp437ToUtf8(PeekByte(video.text[cell]));
      attributes += static_cast<char>(PeekByte(video.text[cell + 1]));
    }
    // Only the text gets line ends. The attributes stay one byte per cell, so they can be indexed
    // by cell.
    text += '\n';
  }
  files.push_back({".txt", std::move(text)});
  files.push_back({".attr", std::move(attributes)});
  return files;
}

}  // namespace platform::headless
