// The window as it was last used (its size, full screen or not, the scaler and the shape of
// the screen), kept between runs in the file host/settings_file.h names. Read leniently: a file that is not right is
// reported in one line and the defaults are used; written whole or not at all.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host/window_options.h"

namespace platform::window {

struct WindowSettings {
  int scale = 0;  // a multiple of 320x240, 1..16; 0: none kept
  bool keepAspect = true;
  bool fullscreen = false;
  ScalerKind scaler = ScalerKind::Sharp;
  bool operator==(const WindowSettings&) const = default;
};

// The settings in `text`; nullopt and `problem` (which line, what is wrong) when it is not
// right. Lines are NAME=VALUE; empty lines and lines starting with # are passed over.
std::optional<WindowSettings> ParseSettings(std::string_view text, std::string& problem);
std::string FormatSettings(const WindowSettings& settings);

// The settings kept in `file`: nullopt when there is none, and also when it cannot be read or
// is not right, with `warning` (one line) saying so.
std::optional<WindowSettings> ReadSettings(const std::filesystem::path& file, std::string& warning);
// Writes them, making the folder when missing; a link at the name is replaced, and anything
// but a regular file is left alone. Returns a one-line warning on failure, else empty.
std::string WriteSettings(const std::filesystem::path& file, const WindowSettings& settings);

// The options with what the command line did not give taken from `kept`.
WindowOptions WithSettings(WindowOptions options, const WindowSettings& kept);

}  // namespace platform::window
