/*
 * Turns the window's last size and look into a short NAME=VALUE text and back, and lays what was
 * kept under the command line's options. ReadSettings checks the kind of file before opening it
 * and hands its text to ParseSettings; WriteSettings stores what FormatSettings makes. File and
 * syntax failures come back as text for a warning, so a run can go on with its defaults.
 */
#include "platform/backends/window/settings.h"

#include <charconv>
#include <system_error>

#include "platform/host/file_input.h"
#include "platform/host/file_output.h"
#include "platform/host/one_line.h"

namespace platform::window {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLongestFile = 4096;  // a few short lines; anything longer is not ours

std::string Shown(const fs::path& path) { return ShowControlCharacters(path.string()); }

}  // namespace

// One bad line drops the whole text, since the values gathered so far are in a local. A name left
// out keeps its default, a repeated one takes its last value, and an empty text gives all defaults
// rather than nullopt.
std::optional<WindowSettings> ParseSettings(std::string_view text, std::string& problem) {
  WindowSettings settings;
  int number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline needs its own case: npos + 1 wraps to 0, and the same text
    // would be parsed for ever.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    // The split is at the first = and nothing is trimmed, so "scale = 3" gives the name "scale "
    // and is refused.
    const std::size_t equals = line.find('=');
    const std::string_view name = line.substr(0, equals);
    const std::string_view value = equals == std::string_view::npos ? std::string_view() : line.substr(equals + 1);
    auto bad = [&](const std::string& what) {
      problem = "line " + std::to_string(number) + ": " + what;
      return std::nullopt;
    };
    if (equals == std::string_view::npos) return bad("not NAME=VALUE");
    if (name == "scale") {
      int scale = 0;
      const auto [rest, error] = std::from_chars(value.data(), value.data() + value.size(), scale);
      // from_chars stops at the first character that is no digit: "3x" yields 3 with rest at the
      // x, so rest must have reached the end. A number too large for int comes back as an error.
      if (error != std::errc() || rest != value.data() + value.size() || scale < 1 || scale > kLargestWindowScale)
        return bad("scale must be a whole number from 1 to " + std::to_string(kLargestWindowScale));
      settings.scale = scale;
    } else if (name == "fullscreen") {
      if (value != "yes" && value != "no") return bad("fullscreen must be yes or no");
      settings.fullscreen = value == "yes";
    } else if (name == "scaler") {
      if (value != "sharp" && value != "nearest") return bad("scaler must be sharp or nearest");
      settings.scaler = value == "nearest" ? ScalerKind::Nearest : ScalerKind::Sharp;
    } else if (name == "aspect") {
      if (value != "4:3" && value != "16:10") return bad("aspect must be 4:3 or 16:10");
      settings.keepAspect = value == "4:3";
    } else {
      return bad("no setting is called \"" + std::string(name) + "\"");
    }
  }
  return settings;
}

std::string FormatSettings(const WindowSettings& settings) {
  std::string text = "# The window of MORVETH as it was last used; remove this file to start with the defaults.\n";
  // A scale of 0 is left out because ParseSettings refuses it; reading the text back then gives
  // the default, 0 again.
  if (settings.scale > 0) text += "scale=" + std::to_string(settings.scale) + "\n";
  text += std::string("fullscreen=") + (settings.fullscreen ? "yes" : "no") + "\n";
  text += std::string("scaler=") + (settings.scaler == ScalerKind::Nearest ? "nearest" : "sharp") + "\n";
  text += std::string("aspect=") + (settings.keepAspect ? "4:3" : "16:10") + "\n";
  return text;
}

std::optional<WindowSettings> ReadSettings(const fs::path& file, std::string& warning) {
  warning.clear();
  std::error_code failure;
  const fs::file_status status = fs::status(file, failure);
  // Tested before failure, which may be set for a missing file too; having no settings yet is no
  // cause for a warning.
  if (status.type() == fs::file_type::not_found) return std::nullopt;
  const std::string ignored = "ignoring the window's settings " + Shown(file) + " (";
  const std::string defaults = "); starting with the defaults";
  // Only a regular file: a FIFO or a device could keep the start waiting.
  if (failure || status.type() != fs::file_type::regular) {
    warning = ignored + (failure ? ShowControlCharacters(failure.message()) : "not a regular file") + defaults;
    return std::nullopt;
  }
  std::string text;
  try {
    text = ReadWholeFile(file, kLongestFile);
  } catch (const FileInputError& e) {
    warning = ignored + ShowControlCharacters(e.what()) + defaults;
    return std::nullopt;
  }
  std::string problem;
  auto settings = ParseSettings(text, problem);
  if (!settings) warning = ignored + ShowControlCharacters(problem) + defaults;
  return settings;
}

std::string WriteSettings(const fs::path& file, const WindowSettings& settings) {
  const std::string cannot = "cannot keep the window's settings in " + Shown(file) + ": ";
  std::error_code failure;
  // Looks at the link itself, not at its target, because the write below replaces the link.
  const fs::file_status status = fs::symlink_status(file, failure);
  if (!failure && status.type() != fs::file_type::regular && status.type() != fs::file_type::symlink) {
    return cannot + "it is not a regular file";
  }
  // Folders already there are no error, and success clears failure, so nothing from the status
  // call above is mistaken for a failure here.
  fs::create_directories(file.parent_path(), failure);
  if (failure) return cannot + ShowControlCharacters(failure.message());
  try {
    WriteWholeFile(file, FormatSettings(settings), AtALink::ReplaceTheLink);
  } catch (const FileOutputError& e) {
    return cannot + e.what();
  }
  return {};
}

WindowOptions WithSettings(WindowOptions options, const WindowSettings& kept) {
  // A kept scale of 0 means none, so the option stays as it was. The settings below have no such
  // value: a kept "no" for full screen counts as much as a "yes".
  if (!options.scaleGiven && kept.scale > 0) options.scale = kept.scale;
  if (!options.aspectGiven) options.keepAspect = kept.keepAspect;
  if (!options.fullscreenGiven) options.fullscreen = kept.fullscreen;
  if (!options.scalerGiven) options.scaler = kept.scaler;
  return options;
}

}  // namespace platform::window
