/*
 * Draws a picture file through the program's own loaders and palette code, then writes the
 * resulting screen as a PNG. ExportPng puts a silent backend in place, runs the drawing inside
 * platform::RunProgram and restores the former backend before anything is encoded. The drawing
 * leaves its result in shared screen state, so it has to finish with code 0 before EncodeScreenPng
 * reads that state.
 */
#include "png_export.h"

#include <stdexcept>
#include <string_view>

#include "graphics/graphics_screen.h"
#include "palette/palette_table.h"
#include "pictures/picture_files.h"
#include "platform/machine/backend.h"
#include "platform/machine/exit_codes.h"
#include "platform/machine/platform.h"
#include "platform/render/png_file.h"
#include "qor_file.h"

namespace qortool {
namespace {

// Nobody types and no time passes: the loader reads no keys. The run-time error stop's own
// message is left out: ours says it better for a tool.
class StillBackend final : public platform::BareBackend {
 public:
  void ReportRunTimeError(std::string_view) override {}
};

void DrawPictureWithPreset(const std::string& pictureName, PictureOrder order, int preset) {
  OpenGraphicsScreen();
  if (order == PictureOrder::FullFrame) {
    DrawFullFramePicture(pictureName);
  } else {
    DrawMirroredPicture(pictureName);
  }
  ClearPalette(PaletteTable);
  switch (preset) {
    case 1: SetRampPalette(PaletteTable); break;
    case 2: SetBandPalette(PaletteTable); break;
    case 3: SetInterleavedRampPalette(PaletteTable); break;
    // Every number other than 1, 2 and 3 lands here, so an unknown preset is drawn rather than
    // refused.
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
  const std::string pictureName = picture.string();
  StillBackend backend;
  platform::Backend* previous = platform::InstalledBackend();
  platform::ResetVideoHardware();
  platform::InstallBackend(&backend);
  const int code = platform::RunProgram([&] { DrawPictureWithPreset(pictureName, order, preset); });
  // The installed backend is a local of this function, so the former pointer must be back before
  // either return below.
  platform::InstallBackend(previous);

  ExportResult result;
  if (code != 0) {
    result.runTimeError = code;
    result.message = pictureName + ": " + ErrorName(code) + " (run-time error " + std::to_string(code) + ")";
    return result;
  }
  try {
    WriteOutput(png, platform::EncodeScreenPng());
  } catch (const std::exception& e) {
    // runTimeError stays 0 when only the writing fails, so a caller has to look at message as well
    // to tell success.
    result.message = e.what();
  }
  return result;
}

}  // namespace qortool
