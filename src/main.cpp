// morveth: the fractal picture program. It takes no arguments of its own; the options below
// choose how it meets the person or the test that runs it.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/backend.h"
#include "platform/command_line.h"
#include "platform/data_folder.h"
#include "platform/exit_codes.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/key_script.h"
#include "platform/interrupt.h"
#include "platform/platform.h"
#include "shell/program.h"
#ifdef MORVETH_HAS_WINDOW
#include "platform/window_module.h"
#endif

namespace {

// Prints the reason and hands back the usage exit code, so that main can stop with a single
// return.
int Usage(const std::string& message) {
  std::fprintf(stderr, "morveth: %s\n", message.c_str());
  return platform::kExitUsage;
}

// Replaces `contents` with the file's bytes, unchanged because the stream is binary. When the file
// can't be opened it returns false and leaves `contents` as it was.
bool ReadWholeFile(const std::string& path, std::string& contents) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"MORVETH: Mandelbrot and Julia pictures, palettes and colour cycling, a Sierpinski "
               "triangle and a bifurcation diagram, on an 80x25 text screen and a 320x200 VGA screen."};
  app.set_version_flag("--version", "morveth 2.00");
  bool headless = false;
  std::string keys, keysFile, snapshots = ".", directory;
  // 0 stands for "not given": the 1 to 16 check below applies only to a value from the command
  // line, so the window options can still receive 0.
  int scale = 0;
  bool noAspect = false, fullscreen = false;
  std::string scaler = "sharp", screenshot = "scaled";
  app.add_flag("--headless", headless, "Run without a window: keys from a script, the screen to snapshot files");
  auto* keysOption = app.add_option("--keys", keys, "Key script to type (headless), e.g. '<Enter>m<snap catalogue>x'");
  auto* keysFileOption = app.add_option("--keys-file", keysFile, "Read the key script from FILE (headless)");
  // Both options end up in `keys`, so giving both is a parse error; otherwise the file's text
  // would replace the script typed on the command line.
  keysOption->excludes(keysFileOption);
  auto* snapshotsOption =
      app.add_option("--snapshots", snapshots, "Folder for snapshot files (headless; default: the current folder)");
  app.add_option("--dir", directory, "Change to DIR before anything is read (where the pictures are)")
      ->check(CLI::ExistingDirectory);
  auto* scaleOption = app.add_option("--scale", scale, "Starting window size as a multiple of 320x240")
      ->check(CLI::Range(1, 16));
  auto* noAspectOption = app.add_flag("--no-aspect", noAspect, "Show square pixels instead of the 4:3 screen");
  auto* fullscreenOption = app.add_flag("--fullscreen", fullscreen, "Start in full screen (Alt+Enter toggles)");
  auto* scalerOption =
      app.add_option("--scaler", scaler, "How the screen is enlarged: sharp (every pixel the same size) or nearest")
          ->check(CLI::IsMember({"sharp", "nearest"}));
  auto* screenshotOption =
      app.add_option("--screenshot", screenshot,
                     "What PrintScreen saves: scaled (the screen as shown, 1600x1200) or raw (its own pixels)")
          ->check(CLI::IsMember({"scaled", "raw"}));
  // A callback, so the folder is worked out when the help text is made and not here, where
  // `directory` is still empty.
  app.footer([&] { return platform::DescribeDataFolder(platform::ChooseDataFolder(directory, argv[0])); });
  try {
    app.parse(argc, argv);
    // Each mode refuses the other's options instead of ignoring them. count() asks whether an
    // option was given, not what it holds, so "--headless --scaler sharp" is refused although
    // sharp is the default. --dir is in neither list and goes with both.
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
    // CLI11 throws for --help and --version too, so coming here doesn't always mean a mistake in
    // the arguments.
    return platform::CommandLineExit(app, e, "morveth", "see --help");
  }

  // Read before EnterDataFolder, so a relative path counts from the folder the program was started
  // in.
  if (!keysFile.empty() && !ReadWholeFile(keysFile, keys)) {
    return Usage("cannot read the key script " + keysFile + ": " + std::strerror(errno));
  }
  std::filesystem::path snapshotDirectory;
  std::vector<platform::headless::ScriptItem> script;
  if (headless) {
    platform::headless::KeyScriptError error;
    bool ok = false;
    // Parsed before the snapshot folder is made, so a script with a mistake in it leaves no new
    // folder behind.
    script = platform::headless::ParseKeyScript(keys, error, ok);
    if (!ok) return Usage(error.message);
    std::error_code failure;
    // Made absolute while the start folder is still current: started in /tmp with "--snapshots
    // out", the run gets /tmp/out whatever data folder is entered later. A folder that already
    // exists is no error, and `failure` holds the reason whichever of the two calls failed.
    snapshotDirectory = std::filesystem::absolute(snapshots, failure);
    if (!failure) std::filesystem::create_directories(snapshotDirectory, failure);
    if (failure) return Usage("cannot use the snapshot folder " + snapshots + ": " + failure.message());
  }
  std::error_code noStartFolder;
  // With the error code passed, a current folder that can't be found gives an empty path instead
  // of an exception, and the run goes on.
  const std::filesystem::path startFolder = std::filesystem::current_path(noStartFolder);
  const std::string folderProblem = platform::EnterDataFolder(platform::ChooseDataFolder(directory, argv[0]));
  if (!folderProblem.empty()) return Usage(folderProblem);

  platform::ResetVideoHardware();
  if (headless) {
    platform::ArmInterruptAsBreak();
    auto backend = platform::headless::MakeHeadlessBackend(std::move(script), snapshotDirectory);
    platform::InstallBackend(backend.get());
    const int code = platform::RunProgram(StartProgram);
    // The installed pointer doesn't own the backend, which is destroyed on leaving this block, so
    // it is taken out first.
    platform::InstallBackend(nullptr);
    return code;
  }
#ifdef MORVETH_HAS_WINDOW
  platform::WindowOptions options;
  options.scale = scale;
  options.keepAspect = !noAspect;
  options.fullscreen = fullscreen;
  // The parser let through only "sharp" and "nearest", so whatever isn't "nearest" here is
  // "sharp".
  options.scaler = scaler == "nearest" ? platform::window::ScalerKind::Nearest : platform::window::ScalerKind::Sharp;
  options.rawScreenshots = screenshot == "raw";
  options.startFolder = startFolder;
  return platform::RunWindowedFromModule(options, StartProgram, argv[0]);
#else
  // Reached only without --headless, and with an exit code of its own, so a caller can tell a
  // build without a window from a wrong option.
  std::fprintf(stderr, "morveth: cannot open a window: this build has no window; use --headless\n");
  return platform::kExitNoDisplay;
#endif
}
