// qortool: makes the program's picture files and previews of them.
//   qortool mandelbrot --centre RE,IM --width W [--iterations N] [--colours FIRST,STEP] [--inside I] -o FILE.qor
//   qortool julia --c RE,IM --width W [--iterations N] [--colours FIRST,STEP] [--inside I] -o FILE.qor
//   qortool png FILE.qor --full|--mirrored [--palette 1..4] -o FILE.png
//   qortool catalogue DIR [--recipes FILE] [--texts DIR]
// Every output is written whole or not at all (platform/host/file_output.h); -o - is standard output.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "build_version.h"
#include "catalogue.h"
#include "colour_mapping.h"
#include "escape_time.h"
#include "platform/host/command_line.h"
#include "platform/host/one_line.h"
#include "platform/host/process_signals.h"
#include "platform/host/resource_failures.h"
#include "platform/machine/exit_codes.h"
#include "png_export.h"
#include "qor_file.h"
#include "recipes.h"
#include "values.h"

namespace {

// Exit codes of the BSD sysexits tradition; a mistake in the command line is the program's own.
constexpr int kUsage = platform::kExitUsage;
constexpr int kDataError = 65;
// Used for png failures that carry a run-time error other than an invalid format.
constexpr int kNoInput = 66;
constexpr int kCannotCreate = 73;

// One line, whatever the names in it hold.
int Fail(int code, const std::string& message) {
  // The message is an argument, not the format, so a percent sign in a file name prints as it is.
  std::fprintf(stderr, "qortool: %s\n", platform::ShowControlCharacters(message).c_str());
  return code;
}

// Has a type of its own so that main can give it the usage exit code and add the hint about
// --help; the handler for std::exception would report it as an output failure.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Joins the value parsers to exceptions: they store their result through a reference and return a
// problem text, empty on success. Throwing at the first problem means no rendering starts with a
// value that was refused.
void Check(const std::string& option, const std::string& problem) {
  if (!problem.empty()) throw UsageError(option + ": " + problem);
}

// Returns the exit code. Only writing and encoding are caught here; an exception from rendering
// passes on to the handlers in main.
int WritePicture(const qortool::PictureJob& job, unsigned threads, const std::string& output) {
  // One job gives one picture, hence pictures[0] below. The mapping must come before EncodeRuns,
  // as it changes the samples that the runs are made of.
  auto pictures = qortool::RenderPictures({job}, threads);
  if (job.kind == qortool::PictureJob::Kind::Mandelbrot) qortool::ApplyColourMapping(job.mandelbrot, pictures[0]);
  try {
    qortool::WriteOutput(output, qortool::EncodeRuns(pictures[0]));
  } catch (const std::exception& e) {
    return Fail(kCannotCreate, e.what());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  platform::ReportWriteFailuresInsteadOfSignals();
  platform::ReportResourceFailures("qortool");
  CLI::App app{"qortool: makes MORVETH's picture files (.qor) and PNG previews of them."};
  app.allow_windows_style_options(false);  // a path may begin with "/" on every system
  // Exactly one subcommand may be given, which is why the subcommands can share the variables
  // below without one overwriting another's values.
  app.require_subcommand(1);
  app.set_version_flag("--version", "qortool " MORVETH_VERSION_TEXT);

  // Numbers are kept as text here and parsed after the command line is accepted, so range errors
  // go through Check and name their option. The initial strings are the defaults when an option is
  // left out.
  std::string centre, c, width, iterations = "200", colours = "1,4", inside = "0", output, palette = "1";
  // Zero is passed on as it is; RenderPictures turns it into one thread per usable core.
  unsigned threads = 0;
  const std::string iterationsHelp = "Iteration limit";

  auto* mandelbrot = app.add_subcommand("mandelbrot", "Render a Mandelbrot view for the full-frame loader");
  mandelbrot->add_option("--centre", centre, "Centre of the view, RE,IM")->required();
  mandelbrot->add_option("--width", width, "Width of the 320 visible columns in the complex plane")->required();
  mandelbrot->add_option("--iterations", iterations, "Iteration limit, 1..200 (default 200)");
  // The returned option is kept because its count tells whether the user gave it. The text alone
  // cannot: an explicit 1,4 looks the same as the default.
  auto* mandelbrotColours = mandelbrot->add_option(
      "--colours", colours, "Show an escape count n as index (FIRST + STEP*n) mod 256 (default: index n+1)");
  auto* mandelbrotInside = mandelbrot->add_option(
      "--inside", inside, "Index of points that do not escape, with --colours or alone (default 0)");
  mandelbrot->add_option("-o,--output", output, "Picture file to write (- for standard output)")->required();
  mandelbrot->add_option("--threads", threads, "Threads to use (default: one per core)");

  auto* julia = app.add_subcommand("julia", "Render the upper half of a Julia set for the mirrored loader");
  julia->add_option("--c", c, "The constant c of z -> z*z + c, RE,IM")->required();
  julia->add_option("--width", width, "Width of the 320 visible columns in the complex plane")->required();
  julia->add_option("--iterations", iterations, "Iteration limit, 1..5000 (default 200)");
  julia->add_option("--colours", colours, "Index of an escape count n: (FIRST + STEP*n) mod 256 (default 1,4)");
  julia->add_option("--inside", inside, "Index of points that do not escape, 0..255 (default 0)");
  julia->add_option("-o,--output", output, "Picture file to write (- for standard output)")->required();
  julia->add_option("--threads", threads, "Threads to use (default: one per core)");

  std::string picture;
  bool full = false, mirrored = false;
  auto* png = app.add_subcommand("png", "Export a picture file as the program shows it");
  png->add_option("FILE", picture, "Picture file to show")->required();
  png->add_flag("--full", full, "Show it with the full-frame loader (Mandelbrot pictures)");
  png->add_flag("--mirrored", mirrored, "Show it with the mirrored loader (Julia pictures)");
  png->add_option("--palette", palette, "Palette preset 1..4 (default 1)");
  png->add_option("-o,--output", output, "PNG file to write (- for standard output)")->required();

  // An empty textDirectory means that --texts was not given; the folder is then worked out after
  // parsing, when the final recipes path is known.
  std::string directory, recipesFile = QORTOOL_DEFAULT_RECIPES, textDirectory;
  auto* catalogue = app.add_subcommand("catalogue", "Write the standard set: MAN.TXT, JUL.TXT and the 17 pictures");
  catalogue->add_option("DIR", directory, "Folder to write into (made if missing)")->required();
  catalogue->add_option("--recipes", recipesFile, "Recipes of the pictures (default: the source tree's)");
  catalogue->add_option("--texts", textDirectory, "Folder of MAN.TXT and JUL.TXT (default: the recipes' folder)");
  catalogue->add_option("--threads", threads, "Threads to use (default: one per core)");

  try {
    app.parse(argc, argv);

    if (mandelbrot->parsed()) {
      // A job has room for both views, but only the one that matches its kind is read; the other
      // keeps its defaults.
      qortool::PictureJob job{qortool::PictureJob::Kind::Mandelbrot, {}, {}};
      Check("--centre", qortool::ParseComplex(centre, job.mandelbrot.centre));
      Check("--width", qortool::ParseWidth(width, job.mandelbrot.width));
      Check("--iterations",
            qortool::ParseIterations(iterations, qortool::kMandelbrotIterationLimit, job.mandelbrot.iterations));
      // Either option alone switches the mapping on. Without both, the samples stay plain escape
      // counts.
      job.mandelbrot.coloured = mandelbrotColours->count() > 0 || mandelbrotInside->count() > 0;
      if (job.mandelbrot.coloured) {
        // With --inside alone, escaped points must look as they do without a mapping. Count 7 is
        // shown by the loader as index 8, and 1,1 gives the same: 1 + 1*7 = 8. The shared default
        // 1,4 would give 29.
        if (mandelbrotColours->count() == 0) colours = "1,1";  // the counts' own indices
        Check("--colours", qortool::ParseColours(colours, job.mandelbrot.colours));
        Check("--inside", qortool::ParseIndex(inside, job.mandelbrot.colours.inside));
      }
      return WritePicture(job, threads, output);
    }
    if (julia->parsed()) {
      qortool::PictureJob job{qortool::PictureJob::Kind::Julia, {}, {}};
      Check("--c", qortool::ParseComplex(c, job.julia.c));
      Check("--width", qortool::ParseWidth(width, job.julia.width));
      Check("--iterations", qortool::ParseIterations(iterations, qortool::kJuliaIterationLimit, job.julia.iterations));
      // Parsed even when --colours was not given, so Julia pictures use the default 1,4: count 3
      // becomes index 1 + 4*3 = 13.
      Check("--colours", qortool::ParseColours(colours, job.julia.colours));
      Check("--inside", qortool::ParseIndex(inside, job.julia.colours.inside));
      return WritePicture(job, threads, output);
    }
    if (png->parsed()) {
      // The flags are equal both when neither is given and when both are, so one comparison
      // refuses the two cases.
      if (full == mirrored) throw UsageError("png: give exactly one of --full and --mirrored");
      int preset = 1;
      Check("--palette", qortool::ParseInteger(palette, 1, 4, preset));
      const auto result = qortool::ExportPng(
          picture, full ? qortool::PictureOrder::FullFrame : qortool::PictureOrder::Mirrored, preset, output);
      // An empty message means success. A message with run-time error 0 is taken as a failure to
      // write the PNG; a nonzero one concerns the picture file, and an invalid format is told
      // apart from the other read errors by its exit code.
      if (result.message.empty()) return 0;
      if (result.runTimeError == 0) return Fail(kCannotCreate, result.message);
      return Fail(result.runTimeError == platform::kInvalidNumericFormat ? kDataError : kNoInput, result.message);
    }
    if (catalogue->parsed()) {
      if (textDirectory.empty()) textDirectory = std::filesystem::path(recipesFile).parent_path().string();
      if (textDirectory.empty()) textDirectory = ".";
      qortool::WriteCatalogue(directory, recipesFile, textDirectory, threads);
      return 0;
    }
  } catch (const CLI::ParseError& e) {
    // The handlers run from special to general, since std::exception would also catch the types
    // before it. CLI11 reports --help and --version by throwing as well, so they end here too.
    return platform::CommandLineExit(app, e, "qortool", "see qortool --help", kCannotCreate);
  } catch (const UsageError& e) {
    return Fail(kUsage, std::string(e.what()) + " (see qortool --help)");
  } catch (const qortool::RecipeError& e) {
    // A fault in the recipes counts as a mistake in what the user supplied and shares the usage
    // code.
    return Fail(kUsage, e.what());
  } catch (const std::exception& e) {
    // Takes whatever is left, including a catalogue text that cannot be read or an output folder
    // that cannot be made.
    return Fail(kCannotCreate, e.what());
  }
  // Each subcommand branch above returns or throws, and parsing demands a subcommand, so this is
  // only a fallback that keeps main from ending in silent success.
  return Fail(kUsage, "nothing to do (see qortool --help)");
}
