#include "platform/host/settings_file.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

std::filesystem::path WindowSettingsFile() {
  // A relative XDG_CONFIG_HOME means nothing to the desktop, so it is passed over.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') {
    return std::filesystem::path(config) / "morveth" / "settings";
  }
  const char* home = std::getenv("HOME");
  if (!home || *home != '/') {
    const passwd* user = getpwuid(getuid());
    home = user && user->pw_dir && *user->pw_dir == '/' ? user->pw_dir : nullptr;
  }
  if (!home) return {};
  return std::filesystem::path(home) / ".config" / "morveth" / "settings";
}

}  // namespace platform
