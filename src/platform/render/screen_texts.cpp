/*
 * Gathers the texts for a picture of the screen shown now: program version, screen title and, only
 * when KeysToThisScreen returns them, the keys that lead there.
 */
#include "platform/render/screen_texts.h"

#include "build_version.h"
#include "platform/machine/key_history.h"
#include "platform/machine/screen_title.h"

namespace platform {

std::string_view ProgramVersion() { return "morveth " MORVETH_VERSION_TEXT; }

PngTexts ScreenPngTexts() {
  PngTexts texts{{std::string(kSoftwareKeyword), std::string(ProgramVersion())},
                 {std::string(kTitleKeyword), ScreenTitle()}};
  if (auto keys = KeysToThisScreen()) texts.push_back({std::string(kKeysKeyword), std::move(*keys)});
  return texts;
}

}  // namespace platform
