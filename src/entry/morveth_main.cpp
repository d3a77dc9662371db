// morveth: the fractal picture program. It takes no arguments of its own; the options below
// choose how it meets the person or the test that runs it.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backends/headless/headless_backend.h"
#include "platform/backends/headless/interrupt_watch.h"
#include "platform/backends/headless/key_script.h"
#include "platform/backends/headless/typed_ahead.h"
#include "platform/host/command_line.h"
#include "platform/host/data_folder.h"
#include "platform/host/file_input.h"
#include "platform/host/file_output.h"
#include "platform/host/one_line.h"
#include "platform/host/process_signals.h"
#include "platform/host/resource_failures.h"
#include "platform/host/settings_file.h"
#include "platform/host/window_options.h"
#include "platform/machine/backend.h"
#include "platform/machine/exit_codes.h"
#include "platform/machine/key_history.h"
#include "platform/machine/platform.h"
#include "platform/render/palette_recording.h"
#include "platform/render/png_reading.h"
#include "platform/render/screen_texts.h"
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

// A mistake found in a file given to --replay: one line, and its exit code.
struct ReplayProblem {
  int exitCode;
  std::string message;
};

// The keys that lead to the screen saved in FILE (a PNG of ours), or FILE's own key script.
platform::headless::KeyScript ReplayedKeys(const std::string& file) {
  namespace headless = platform::headless;
  std::string bytes;
  try {
    // The limit is one MiB above the longest key script because a PNG holds its picture besides
    // the script. A plain script is held to the shorter limit below.
    bytes = platform::ReadWholeFile(file, headless::kLongestKeyScript + (1u << 20));
  } catch (const platform::FileInputError& e) {
    throw ReplayProblem{platform::kExitNoInput, "cannot read " + file + ": " + e.what()};
  }
  headless::KeyScriptError error;
  if (!platform::LooksLikePng(bytes)) {
    if (bytes.size() > headless::kLongestKeyScript) {
      throw ReplayProblem{platform::kExitUsage, file + ": a key script longer than " +
                                                    std::to_string(headless::kLongestKeyScript >> 20) + " MiB"};
    }
    auto script = headless::KeyScript::Parse(bytes, error);
    // A mistake in a plain script counts as a usage error; the same mistake in a script stored in
    // a PNG gives kExitBadInput further down.
    if (!script) throw ReplayProblem{platform::kExitUsage, file + ": " + error.message};
    // The script sits inside an optional, so without the move it would be copied.
    return std::move(*script);
  }
  platform::PngTexts texts;
  try {
    texts = platform::ReadPngTexts(bytes, headless::kLongestKeyScript);
  } catch (const platform::PngReadError& e) {
    throw ReplayProblem{platform::kExitBadInput, file + ": " + e.what()};
  }
  const std::string* keys = nullptr;
  for (const platform::PngText& text : texts) {
    if (text.keyword != platform::kKeysKeyword) continue;
    // With two such texts there would be no telling which one led to the screen, so the file is
    // refused rather than the first one taken.
    if (keys) throw ReplayProblem{platform::kExitBadInput, file + ": more than one morveth:keys text"};
    // Points into texts, which has to stay alive and unchanged until the script is parsed.
    keys = &text.text;
  }
  if (!keys) throw ReplayProblem{platform::kExitBadInput, file + ": no morveth:keys text, so not a screen of ours"};
  auto script = headless::KeyScript::Parse(*keys, error);
  if (!script) throw ReplayProblem{platform::kExitBadInput, file + ": its morveth:keys text: " + error.message};
  return std::move(*script);
}

// The command line again, for the program started anew on a screen dropped on its window: the
// same options but --replay FILE instead of any --replay or --play.
[[maybe_unused]] std::vector<std::string> ArgumentsToReplay(int argc, char** argv, const std::string& file) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // Written as two arguments, the option takes its value with it, hence the extra step; written
    // with "=", it is a single argument. So "--scale 2 --play a.txt" becomes "--scale 2 --replay
    // FILE". The program's own name at index 0 is left out, and the caller puts it in front.
    if (argument == "--replay" || argument == "--play") {
      ++i;
    } else if (!argument.starts_with("--replay=") && !argument.starts_with("--play=")) {
      arguments.emplace_back(argument);
    }
  }
  arguments.insert(arguments.end(), {"--replay", file});
  return arguments;
}

// The session's keys as a script with their timing, into FILE. kExitCannotWrite after one line
// when it cannot be written.
int WriteRecording(const std::string& file, int exitCode) {
  std::string text = *platform::KeyHistoryScript(platform::KeyTiming::Real, true, false);
  text += '\n';
  try {
    platform::WriteWholeFile(file, text, platform::AtALink::WriteTheTarget);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "morveth: cannot write the recording %s: %s\n", platform::ShowControlCharacters(file).c_str(),
                 e.what());
    return platform::kExitCannotWrite;
  }
  // The run's own exit code passes through, so callers can return this result directly; a failed
  // write replaces it, even when the run had ended with an error.
  return exitCode;
}

// Until the program's own Ctrl-Break takes over: a key script being read (a FIFO's writer may
// be slow) is given up, as a run would be.
void EndAtCtrlBreak(int) { std::_Exit(platform::kExitBreak); }

}  // namespace

// Works in an order that later steps depend on: parse the options, read the key scripts, make
// relative names absolute, enter the data folder, and only then make the snapshot folder and
// start. A name resolved after the folder change would mean a place inside the data folder. The
// run then ends in one of three ways: headless, in a window, or in a window with keys typed ahead.
int main(int argc, char** argv) {
  // These two come first so that they already hold while the options are parsed and the help is
  // printed.
  platform::ReportWriteFailuresInsteadOfSignals();
  platform::ReportResourceFailures("morveth");
  CLI::App app{std::string(platform::ProgramVersion()) +
                   ": fractal pictures on a DOS-era screen. Eight stored Mandelbrot pictures and nine\n"
                   "Julia pictures, recoloured with four palettes and set in motion, a Sierpinski triangle and a\n"
                   "bifurcation diagram, on an 80x25 text screen and a 320x200 screen with 256 colours.",
               "morveth"};
  app.set_help_flag("-h,--help", "Show this help and end")->group("This help");
  app.set_version_flag("--version", std::string(platform::ProgramVersion()), "Show the version and end")
      ->group("This help");
  app.allow_windows_style_options(false);  // a path may begin with "/" on every system
  app.get_formatter()->column_width(27);
  app.get_formatter()->label("OPTIONS", "OPTION...");
  // The parser keeps references to these variables and to those declared further down, and fills
  // them in app.parse. They have to outlive that call, and the values given here are the defaults.
  bool headless = false, noSettings = false;
  std::string keys, keysFile, snapshots = ".", directory;
  // Stays 0 when --scale is absent, a value the option's own range check would refuse.
  int scale = 0;
  bool noAspect = false, fullscreen = false;
  std::string scaler = "sharp", screenshot = "scaled";
  const std::string files = "Where the pictures are";
  auto* dirOption =
      app.add_option("--dir", directory,
                     "Read MAN.TXT, JUL.TXT and the pictures from DIR\n(default: see the end of this help)")
          ->option_text("DIR")
          ->group(files);
  const std::string window = "The window (its last size, full screen, scaler and aspect are kept; see below)";
  auto* scaleOption = app.add_option("--scale", scale,
                                     "Start the window at N times 320x240, N from 1 to " +
                                         std::to_string(platform::kLargestWindowScale) +
                                         "\n"
                                         "(default: as last time, or the largest that fits the desktop)")
                          ->check(CLI::Range(1, platform::kLargestWindowScale))
                          ->option_text("N")
                          ->group(window);
  // --windowed works through its option's count: fullscreen stays false but fullscreenGiven
  // becomes true, so a wish for a window can be told from no wish at all.
  bool windowed = false;
  auto* fullscreenOption =
      app.add_flag("--fullscreen", fullscreen, "Start in full screen (default: as last time; Alt+Enter switches)")
          ->group(window);
  auto* windowedOption =
      app.add_flag("--windowed", windowed, "Start in a window (the default, unless full screen was last)")
          ->group(window);
  // Giving both is a parse error, so the counts of the two can simply be added later to learn
  // whether either was given.
  fullscreenOption->excludes(windowedOption);
  for (auto* flag : {fullscreenOption, windowedOption}) flag->option_text(" ");  // no "Excludes:" in the help
  auto* scalerOption = app.add_option("--scaler", scaler,
                                      "How the screen is enlarged: sharp, every pixel the same size\n"
                                      "(the default), or nearest, repeated pixels only")
                           ->check(CLI::IsMember({"sharp", "nearest"}))
                           ->option_text("sharp|nearest")
                           ->group(window);
  // As with --windowed, the count is what matters: noAspect stays false and aspectGiven becomes
  // true.
  bool aspect = false;
  auto* noAspectOption =
      app.add_flag("--no-aspect", noAspect, "Square pixels: the screen at 16:10 instead of 4:3")->group(window);
  auto* aspectOption =
      app.add_flag("--aspect", aspect, "The 4:3 screen of the monitors of the time (the default)")->group(window);
  noAspectOption->excludes(aspectOption);
  for (auto* flag : {noAspectOption, aspectOption}) flag->option_text(" ");
  auto* screenshotOption = app.add_option("--screenshot", screenshot,
                                          "What PrintScreen saves: scaled, the screen as shown at\n"
                                          "1600x1200 (the default), or raw, its own pixels")
                               ->check(CLI::IsMember({"scaled", "raw"}))
                               ->option_text("scaled|raw")
                               ->group(window);
  auto* noSettingsOption =
      app.add_flag("--no-settings", noSettings, "Neither use nor keep the window's settings from last time")
          ->group(window);
  const std::string scripted = "Without a window (for scripts and tests)";
  app.add_flag("--headless", headless, "No window: type the keys of a script, write the screen to files")
      ->group(scripted);
  auto* keysOption = app.add_option("--keys", keys,
                                    "The key script to type, e.g. '<Enter>m<snap catalogue>x'\n"
                                    "(default: none, so the run ends at the first key read)")
                         ->option_text("SCRIPT")
                         ->group(scripted);
  auto* keysFileOption = app.add_option("--keys-file", keysFile, "The key script, read from FILE (instead of --keys)")
                             ->option_text("FILE")
                             ->group(scripted);
  // Both options end up in the variable keys, and reading the file overwrites it, so a script
  // given with --keys would be lost without a word.
  keysOption->excludes(keysFileOption);
  auto* snapshotsOption =
      app.add_option("--snapshots", snapshots, "Where snapshot files go (default: the current folder)")
          ->option_text("DIR")
          ->group(scripted);
  std::string replay, record, play;
  const std::string saved = "Saved screens and sessions (in a window or without one)";
  auto* replayOption = app.add_option("--replay", replay,
                                      "First type the keys that led to the screen saved in FILE (a\n"
                                      "screenshot or snapshot PNG of ours, or a key script), then go on")
                           ->option_text("FILE")
                           ->group(saved);
  app.add_option("--record", record, "At the end, write every key the session read to FILE, with its timing")
      ->option_text("FILE")
      ->group(saved);
  auto* playOption =
      app.add_option("--play", play, "Play a recorded session in the window at its own speed, then go on")
          ->option_text("FILE")
          ->group(saved);
  // Only one file of keys can be typed ahead; the choice between the two further down relies on at
  // most one being set.
  playOption->excludes(replayOption);
  std::string gif = "screen";
  app.add_option("--gif", gif,
                 "The size of the palette's GIFs: screen, 320x200 (the default), or\n"
                 "enlarged, 1600x1200 (every pixel 5 x 6 times)")
      ->check(CLI::IsMember({"screen", "enlarged"}))
      ->option_text("screen|enlarged")
      ->group("In a window and without one");
  // Passed as a function, the footer is put together only when the help is shown, so an ordinary
  // run does not look up the settings file for it.
  app.footer([&] {
    const std::filesystem::path settings = platform::WindowSettingsFile();
    return "Keys:\n"
           "  Title screen        any key\n"
           "  Main menu           M Mandelbrot, J Julia, S Sierpinski triangle, B bifurcation, X exit\n"
           "  Catalogues          A to H (Mandelbrot) or A to I (Julia) show a picture, X back\n"
           "  After a picture     1 to 4 palettes, S and R rotate the palette until the next key, X back\n"
           "  Sierpinski level    a number and Enter\n"
           "  In the window       Alt+Enter full screen; PrintScreen or Ctrl+left Alt+S saves the screen;\n"
           "                      Scroll Lock or Ctrl+left Alt+G records the palette as a GIF\n"
           "To quit, press X in the main menu (X leaves a catalogue or a picture first), or close the\n"
           "window. Ctrl-Break (Ctrl+Pause) ends it anywhere; pressed twice, at once.\n"
           "\n" +
           platform::DescribeDataFolder(platform::ChooseDataFolder(directory, argv[0])) + "\n" +
           (settings.empty()
                ? std::string("The window's settings are not kept: there is no home folder.")
                : "The window's settings are kept in " + platform::ShowControlCharacters(settings.string()) +
                      "; remove it to start with the defaults.") +
           "\n"
           "The manual: man morveth. More in README.md, beside the program's source.";
  });
  try {
    app.parse(argc, argv);
    // An empty name is never meant: a variable left unset in a script.
    for (const auto& [option, value] : {std::pair{keysFileOption, &keysFile}, std::pair{snapshotsOption, &snapshots},
                                        std::pair{dirOption, &directory}}) {
      // The count is needed because an absent --dir leaves its variable empty as well; only an
      // option that was given and is empty is refused.
      if (option->count() && value->empty()) return Usage(option->get_name() + " needs a name, not an empty one");
    }
    if (!headless) {
      for (const auto* option : {keysOption, keysFileOption, snapshotsOption}) {
        // The count is tested and not the value, so "--snapshots ." is refused without --headless
        // although "." is the default.
        if (option->count()) return Usage(option->get_name() + " needs --headless");
      }
    } else {
      // --replay, --record and --gif are in neither list because both ways of running take them;
      // --play is here because it needs the window.
      for (const auto* option : {scaleOption, noAspectOption, aspectOption, fullscreenOption, windowedOption,
                                 scalerOption, screenshotOption, noSettingsOption, playOption}) {
        if (option->count()) return Usage(option->get_name() + " is for the window, not --headless");
      }
    }
  } catch (const CLI::ParseError& e) {
    // CLI11 also leaves parse by an exception for --help and --version, so this is the way out for
    // them as well as for mistakes.
    return platform::CommandLineExit(app, e, "morveth", "see --help", platform::kExitCannotWrite);
  }

  if (headless) {
    // Set before any key script is opened, since that read is what may hang. The handler leaves
    // through _Exit, which a signal handler may call and which runs no destructors and flushes
    // nothing.
    std::signal(SIGINT, EndAtCtrlBreak);
  }
  if (!keysFile.empty()) {
    try {
      // Read while the start folder is still the current one, so a relative FILE means what it
      // meant in the shell.
      keys = platform::ReadWholeFile(keysFile, platform::headless::kLongestKeyScript);
    } catch (const platform::FileInputError& e) {
      return Usage("cannot read the key script " + keysFile + ": " + e.what());
    } catch (const std::bad_alloc&) {
      platform::EndForWantOfMemory("morveth");
    }
  } else if (keys.size() > platform::headless::kLongestKeyScript) {
    return Usage("the key script is longer than " + std::to_string(platform::headless::kLongestKeyScript >> 20) +
                 " MiB, the most a run takes");
  }
  // Everything that can be a mistake on the command line is looked at before anything is made.
  std::filesystem::path snapshotDirectory;
  platform::headless::KeyScript script, ahead;
  // With neither option given this refers to the empty play, and nothing is read. It is a
  // reference to one of the two variables, not a copy.
  const std::string& aheadFile = replay.empty() ? play : replay;
  if (!aheadFile.empty()) {
    try {
      // Read before the data folder is entered, so FILE is relative to the start folder. In a
      // headless run these keys go in front of the script; in a window they are typed ahead.
      ahead = ReplayedKeys(aheadFile);
    } catch (const ReplayProblem& problem) {
      std::fprintf(stderr, "morveth: %s\n", platform::ShowControlCharacters(problem.message).c_str());
      return problem.exitCode;
    }
  }
  if (headless) {
    platform::headless::KeyScriptError error;
    auto parsed = platform::headless::KeyScript::Parse(keys, error);
    // Checked before any folder is made, so a script with a mistake leaves nothing behind on the
    // disk.
    if (!parsed) return Usage(error.message);
    script = std::move(ahead);
    // The replayed keys come first and those of --keys follow, so the latter start from the screen
    // the replay leads to. Without --replay the first part is empty.
    script.Extend(*parsed);
    // Swapping with a temporary gives the memory of the script's text back at once; clear would be
    // allowed to keep it.
    std::string().swap(keys);
    std::error_code failure;
    // Made absolute now, because after the data folder is entered a relative DIR would name a
    // folder inside it.
    snapshotDirectory = std::filesystem::absolute(snapshots, failure);
    if (failure) return Usage("cannot use the snapshot folder " + snapshots + ": " + failure.message());
  }
  if (!record.empty()) {
    // Written at the end, when the data folder is the current one.
    std::error_code failure;
    record = std::filesystem::absolute(record, failure).string();
    if (failure) return Usage("cannot use the recording's name " + record + ": " + failure.message());
  }
  std::error_code noStartFolder;
  // With the error code given, a start folder that cannot be found out leaves an empty path
  // instead of throwing, and the run goes on.
  const std::filesystem::path startFolder = std::filesystem::current_path(noStartFolder);
  // Itself, to start again: by its path from the start folder, or found on PATH as it was.
  std::string program = argv[0];
  // A name such as ./morveth would stop working once the current folder changes, so it is made
  // absolute here. A bare name has to stay bare, because execvp searches PATH only for names
  // without a slash.
  if (program.find('/') != std::string::npos) program = std::filesystem::absolute(program, noStartFolder).string();
  // An empty answer means the folder was entered. From here on relative names are looked up there.
  const std::string folderProblem = platform::EnterDataFolder(platform::ChooseDataFolder(directory, argv[0]));
  if (!folderProblem.empty()) return Usage(folderProblem);
  if (headless) {
    std::error_code failure;
    // A folder that already exists is no error, and missing parents are made too.
    std::filesystem::create_directories(snapshotDirectory, failure);
    if (failure) return Usage("cannot use the snapshot folder " + snapshots + ": " + failure.message());
    platform::RemoveStaleTemporaries(snapshotDirectory);
  }

  platform::ResetVideoHardware();
  if (headless) {
    auto backend = platform::headless::MakeHeadlessBackend(std::move(script), snapshotDirectory, GifSizeOf(gif));
    // Declared outside the block so that the exit code outlives the guards inside it.
    int code = 0;
    {
      const platform::BackendInstalled installed(backend.get());
      // Declared after installed and so destroyed before it: the watch ends while the backend it
      // refers to is still in place.
      const platform::headless::InterruptWatch watch(*backend);
      code = platform::RunProgram(StartProgram);
    }
    // By now the block has ended, so the recording is written after the watch is gone.
    return record.empty() ? code : WriteRecording(record, code);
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
  // The four flags ending in Given tell a choice from a default: "--scaler sharp" and no --scaler
  // both set Sharp, but only the first sets scalerGiven.
  options.scaleGiven = scaleOption->count() > 0;
  options.aspectGiven = noAspectOption->count() + aspectOption->count() > 0;
  options.fullscreenGiven = fullscreenOption->count() + windowedOption->count() > 0;
  options.scalerGiven = scalerOption->count() > 0;
  options.useSettings = !noSettings;
  // A screen of ours dropped on the window: the program starts anew on it, as --replay does
  // (from where it was started, so the command line means what it meant). Anything else dropped
  // is refused in one line and the session goes on.
  options.fileDropped = [&](const std::filesystem::path& dropped) {
    // Made absolute at once, because the current folder is changed before the program starts anew
    // and a relative name would then point elsewhere.
    const std::string file = std::filesystem::absolute(dropped).string();
    try {
      // The keys are thrown away: this call only finds out whether the file can be replayed, while
      // the session can still go on. The new process reads the file again for itself.
      ReplayedKeys(file);
    } catch (const ReplayProblem& problem) {
      std::fprintf(stderr, "morveth: cannot replay %s\n", platform::ShowControlCharacters(problem.message).c_str());
      return;
    }
    // Has to happen here, because a successful execvp replaces the process and the write at the
    // end of main is never reached. The 0 is only a placeholder for an exit code, as the result is
    // not used.
    if (!record.empty()) WriteRecording(record, 0);
    std::vector<std::string> arguments = ArgumentsToReplay(argc, argv, file);
    // The pointers lead into program and the strings of arguments, so neither may be changed
    // before execvp. The list starts with the program's name and must end with a null pointer.
    std::vector<char*> pointers{program.data()};
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    std::error_code ignored;
    // The arguments are passed on as they were typed, so a relative --dir has to be seen from the
    // start folder again. If the change fails, the start is still tried.
    std::filesystem::current_path(startFolder, ignored);
    // execvp drops whatever still waits in the stdio buffers, so all output streams are flushed
    // first.
    std::fflush(nullptr);
    execvp(program.c_str(), pointers.data());
    // Reached only when execvp failed, since it does not return otherwise; the session then
    // continues, with the start folder as the current one if that change succeeded.
    std::fprintf(stderr, "morveth: cannot start again on %s: %s\n", platform::ShowControlCharacters(file).c_str(),
                 std::strerror(errno));
  };
  // Without keys to type ahead, the program reads from the window's backend directly and needs no
  // wrapper.
  if (replay.empty() && play.empty()) {
    const int code = platform::RunWindowedFromModule(options, StartProgram);
    return record.empty() ? code : WriteRecording(record, code);
  }
  // The keys typed ahead of the window's, on the program's thread.
  const auto pace = play.empty() ? platform::headless::ScriptPace::AtOnce : platform::headless::ScriptPace::AsTyped;
  const int code = platform::RunWindowedFromModule(options, [&] {
    // Built around the backend that is installed when the body starts, so the body can only run
    // inside RunWindowedFromModule. The script is moved out of ahead, which means the body can run
    // just once.
    platform::headless::TypedAhead typed(*platform::InstalledBackend(), std::move(ahead), pace);
    // Taken before typed is installed; afterwards InstalledBackend would answer with typed itself,
    // and the way back would be lost.
    platform::Backend& window = *platform::InstalledBackend();
    platform::InstallBackend(&typed);
    // Declared after typed, so its destructor runs first and puts the window's backend back before
    // typed is gone. This also holds when StartProgram is left by an exception, and no pointer to
    // a destroyed backend stays installed.
    struct Restore {
      platform::Backend& window;
      ~Restore() { platform::InstallBackend(&window); }
    } restore{window};
    StartProgram();
  });
  return record.empty() ? code : WriteRecording(record, code);
#else
  // Headless runs have returned above, so this is reached only when a window was wanted.
  std::fprintf(stderr, "morveth: cannot open a window: this build has no window; use --headless\n");
  return platform::kExitNoDisplay;
#endif
}
