/*
 * Writes the current screen to files under one name, and makes headless backends whose snapshots
 * and GIFs land in a directory. The overload for a list of items packs it into a KeyScript and
 * calls the one above it, which passes two callbacks on to the MakeHeadlessBackend that takes
 * functions.
 */
#include "platform/backends/headless/snapshot.h"

#include <algorithm>

#include "platform/backends/headless/headless_backend.h"
#include "platform/backends/headless/snapshot_files.h"
#include "platform/host/file_output.h"
#include "platform/render/gif_file.h"
#include "platform/render/png_file.h"
#include "platform/render/screen_render.h"
#include "platform/render/screen_texts.h"

namespace platform::headless {

void WriteSnapshot(const std::filesystem::path& directory, const std::string& name) {
  const std::string stem = (directory / name).string();
  FileSet files(AtALink::ReplaceTheLink);
  files.Add(stem + ".png", EncodeScreenPng(ScreenPngTexts()));
  std::vector<SnapshotFile> written = SnapshotFiles();
  // Goes through the extensions of both modes: in graphics mode .txt and .attr are not among the
  // files just made, so older ones of this name are marked for removal.
  for (const char* extension : kSnapshotFileExtensions) {
    const bool here = std::any_of(written.begin(), written.end(), [&](const SnapshotFile& file) {
      // As a string_view, so the characters are compared and not the two pointers.
      return std::string_view(file.extension) == extension;
    });
    if (!here) files.RemoveStale(stem + extension);  // the other mode's
  }
  for (SnapshotFile& file : written) files.Add(stem + file.extension, std::move(file.bytes));
  files.Commit();
}

std::unique_ptr<Backend> MakeHeadlessBackend(KeyScript script, std::filesystem::path snapshotDirectory,
                                             GifSize gifSize) {
  // This callback copies the directory, and must be made before the other one moves it away.
  auto writeGif = [directory = snapshotDirectory, gifSize](const std::string& name,
                                                           const std::vector<PaletteFrame>& frames) {
    WriteWholeFile(directory / (name + ".gif"), EncodeGif(frames, gifSize), AtALink::ReplaceTheLink);
  };
  return MakeHeadlessBackend(
      std::move(script),
      [directory = std::move(snapshotDirectory)](const std::string& name) { WriteSnapshot(directory, name); },
      std::move(writeGif));
}

std::unique_ptr<Backend> MakeHeadlessBackend(const std::vector<ScriptItem>& script,
                                             std::filesystem::path snapshotDirectory, GifSize gifSize) {
  return MakeHeadlessBackend(KeyScript(script), std::move(snapshotDirectory), gifSize);
}

}  // namespace platform::headless
