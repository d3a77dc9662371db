// morveth: the fractal picture program. It takes no arguments of its own; the options below
// choose how it meets the person or the test that runs it.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <string>

#include "build_version.h"
#include "platform/backends/headless/headless_backend.h"
#include "platform/backends/headless/interrupt_watch.h"
#include "platform/backends/headless/key_script.h"
#include "platform/host/command_line.h"
#include "platform/host/data_folder.h"
#include "platform/host/file_input.h"
#include "platform/host/one_line.h"
#include "platform/host/process_signals.h"
#include "platform/machine/backend.h"
#include "platform/machine/exit_codes.h"
#include "platform/machine/platform.h"
#include "platform/render/palette_recording.h"
#include "shell/program.h"
#ifdef MORVETH_HAS_WINDOW
#include "platform/host/window_module.h"
#endif

namespace {

// One line, whatever the names in it hold.
int Usage(const std::string& message) {
  std::fprintf(stderr, "morveth: %s\n", platform::ShowControlCharacters(message).c_str());
  return platform::kExitUsage;
}

platform::GifSize GifSizeOf(const std::string& option) {
  return option == "enlarged" ? platform::GifSize::Enlarged : platform::GifSize::Screen;
}

}  // namespace

int main(int argc, char** argv) {
  platform::ReportWriteFailuresInsteadOfSignals();
  CLI::App app{
      "MORVETH: Mandelbrot and Julia pictures, palettes and colour cycling, a Sierpinski "
      "triangle and a bifurcation diagram, on an 80x25 text screen and a 320x200 VGA screen."};
  app.set_version_flag("--version", "morveth " MORVETH_VERSION_TEXT);
  app.allow_windows_style_options(false);  // a path may begin with "/" on every system
  bool headless = false;
  std::string keys, keysFile, snapshots = ".", directory;
  int scale = 0;
  bool noAspect = false, fullscreen = false;
  std::string scaler = "sharp", screenshot = "scaled";
  app.add_flag("--headless", headless, "Run without a window: keys from a script, the screen to snapshot files");
  auto* keysOption = app.add_option("--keys", keys, "Key script to type (headless), e.g. '<Enter>m<snap catalogue>x'");
  auto* keysFileOption = app.add_option("--keys-file", keysFile, "Read the key script from FILE (headless)");
  keysOption->excludes(keysFileOption);
  auto* snapshotsOption =
      app.add_option("--snapshots", snapshots, "Folder for snapshot files (headless; default: the current folder)");
  app.add_option("--dir", directory, "Change to DIR before anything is read (where the pictures are)");
  auto* scaleOption =
      app.add_option("--scale", scale, "Starting window size as a multiple of 320x240")->check(CLI::Range(1, 16));
  auto* noAspectOption = app.add_flag("--no-aspect", noAspect, "Show square pixels instead of the 4:3 screen");
  auto* fullscreenOption = app.add_flag("--fullscreen", fullscreen, "Start in full screen (Alt+Enter toggles)");
  auto* scalerOption =
      app.add_option("--scaler", scaler, "How the screen is enlarged: sharp (every pixel the same size) or nearest")
          ->check(CLI::IsMember({"sharp", "nearest"}));
  auto* screenshotOption =
      app.add_option("--screenshot", screenshot,
                     "What PrintScreen saves: scaled (the screen as shown, 1600x1200) or raw (its own pixels)")
          ->check(CLI::IsMember({"scaled", "raw"}));
  std::string gif = "screen";
  app.add_option("--gif", gif,
                 "Size of the palette's GIFs: screen (320x200) or enlarged (5 x 6, 1600x1200, square pixels)")
      ->check(CLI::IsMember({"screen", "enlarged"}));
  app.footer([&] { return platform::DescribeDataFolder(platform::ChooseDataFolder(directory, argv[0])); });
  try {
    app.parse(argc, argv);
    if (!headless) {
      for (const auto* option : {keysOption, keysFileOption, snapshotsOption}) {
        if (option->count()) return Usage(option->get_name() + " needs --headless");
      }
    } else {
      for (const auto* option : {scaleOption, noAspectOption, fullscreenOption, scalerOption, screenshotOption}) {
        if (option->count()) return Usage(option->get_name() + " is for the window, not --headless");
      }
    }
  } catch (const CLI::ParseError& e) {
    return platform::CommandLineExit(app, e, "morveth", "see --help", platform::kExitCannotWrite);
  }

  if (!keysFile.empty()) {
    try {
      keys = platform::ReadWholeFile(keysFile, platform::headless::kLongestKeyScript);
    } catch (const platform::FileInputError& e) {
      return Usage("cannot read the key script " + keysFile + ": " + e.what());
    }
  } else if (keys.size() > platform::headless::kLongestKeyScript) {
    return Usage("the key script is longer than " + std::to_string(platform::headless::kLongestKeyScript >> 20) +
                 " MiB, the most a run takes");
  }
  // Everything that can be a mistake on the command line is looked at before anything is made.
  std::filesystem::path snapshotDirectory;
  platform::headless::KeyScript script;
  if (headless) {
    platform::headless::KeyScriptError error;
    auto parsed = platform::headless::KeyScript::Parse(keys, error);
    if (!parsed) return Usage(error.message);
    script = std::move(*parsed);
    std::string().swap(keys);
    std::error_code failure;
    snapshotDirectory = std::filesystem::absolute(snapshots, failure);
    if (failure) return Usage("cannot use the snapshot folder " + snapshots + ": " + failure.message());
  }
  std::error_code noStartFolder;
  const std::filesystem::path startFolder = std::filesystem::current_path(noStartFolder);
  const std::string folderProblem = platform::EnterDataFolder(platform::ChooseDataFolder(directory, argv[0]));
  if (!folderProblem.empty()) return Usage(folderProblem);
  if (headless) {
    std::error_code failure;
    std::filesystem::create_directories(snapshotDirectory, failure);
    if (failure) return Usage("cannot use the snapshot folder " + snapshots + ": " + failure.message());
  }

  platform::ResetVideoHardware();
  if (headless) {
    auto backend = platform::headless::MakeHeadlessBackend(std::move(script), snapshotDirectory, GifSizeOf(gif));
    const platform::BackendInstalled installed(backend.get());
    const platform::headless::InterruptWatch watch(*backend);
    return platform::RunProgram(StartProgram);
  }
#ifdef MORVETH_HAS_WINDOW
  platform::WindowOptions options;
  options.scale = scale;
  options.keepAspect = !noAspect;
  options.fullscreen = fullscreen;
  options.scaler = scaler == "nearest" ? platform::ScalerKind::Nearest : platform::ScalerKind::Sharp;
  options.rawScreenshots = screenshot == "raw";
  options.startFolder = startFolder;
  options.enlargedGifs = GifSizeOf(gif) == platform::GifSize::Enlarged;
  return platform::RunWindowedFromModule(options, StartProgram, argv[0]);
#else
  std::fprintf(stderr, "morveth: cannot open a window: this build has no window; use --headless\n");
  return platform::kExitNoDisplay;
#endif
}
