#include <cstdlib>

#include "platform/host/settings_file.h"

namespace platform {

std::filesystem::path WindowSettingsFile() {
  // Windows keeps a user's settings in the roaming application data folder.
  const char* data = std::getenv("APPDATA");
  if (!data || !*data) return {};
  const std::filesystem::path folder(data);
  if (!folder.is_absolute()) return {};
  return folder / "morveth" / "settings";
}

}  // namespace platform
