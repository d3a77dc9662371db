#include "png_export.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "graphics/graphics_screen.h"
#include "palette/palette_table.h"
#include "pictures/picture_files.h"
#include "platform/backend.h"
#include "platform/exit_codes.h"
#include "platform/platform.h"
#include "platform/png_file.h"

namespace qortool {
namespace {

// Nobody types and no time passes: the loader reads no keys.
class StillBackend : public platform::Backend {
 public:
  bool KeyCodeWaiting() override { return false; }
  int WaitKeyCode() override { platform::EndProgram(platform::kBreakWhileWaiting, platform::EndReason::ScriptDone); }
  void FlushKeyCodes() override {}
  bool BreakPending() override { return false; }
  void Pause(unsigned) override {}
  std::uint64_t Milliseconds() override { return 0; }
};

// RunProgram takes a plain procedure: its inputs wait here.
std::string pictureName;
PictureOrder pictureOrder;
int palettePreset;

void DrawPictureWithPreset() {
  OpenGraphicsScreen();
  if (pictureOrder == PictureOrder::FullFrame) {
    DrawFullFramePicture(pictureName);
  } else {
    DrawMirroredPicture(pictureName);
  }
  ClearPalette(PaletteTable);
  switch (palettePreset) {
    case 1: SetRampPalette(PaletteTable); break;
    case 2: SetBandPalette(PaletteTable); break;
    case 3: SetInterleavedRampPalette(PaletteTable); break;
    default: SetInterleavedBandPalette(PaletteTable); break;
  }
  UploadPalette(PaletteTable);
}

std::string ErrorName(int number) {
  switch (number) {
    case platform::kFileNotFound: return "file not found";
    case platform::kPathNotFound: return "path not found";
    case platform::kFileAccessDenied: return "access denied";
    case platform::kInvalidNumericFormat: return "not a picture file: a number is not an integer";
    default: return "cannot be read";
  }
}

}  // namespace

ExportResult ExportPng(const std::filesystem::path& picture, PictureOrder order, int preset,
                       const std::filesystem::path& png) {
  pictureName = picture.string();
  pictureOrder = order;
  palettePreset = preset;

  // The run-time stop writes its own line to standard error; ours says it better for a tool.
  std::fflush(stderr);
  const int savedError = ::dup(2);
  const int devNull = ::open("/dev/null", O_WRONLY);
  if (savedError >= 0 && devNull >= 0) ::dup2(devNull, 2);
  if (devNull >= 0) ::close(devNull);

  StillBackend backend;
  platform::Backend* previous = platform::InstalledBackend();
  platform::ResetVideoHardware();
  platform::InstallBackend(&backend);
  const int code = platform::RunProgram(DrawPictureWithPreset);
  platform::InstallBackend(previous);

  std::fflush(stderr);
  if (savedError >= 0) {
    ::dup2(savedError, 2);
    ::close(savedError);
  }

  ExportResult result;
  if (code != 0) {
    result.runTimeError = code;
    result.message = pictureName + ": " + ErrorName(code) + " (run-time error " + std::to_string(code) + ")";
    return result;
  }
  try {
    platform::WritePng(png, platform::RenderScreen(true, false));
  } catch (const std::exception& e) {
    result.message = e.what();
  }
  return result;
}

}  // namespace qortool
