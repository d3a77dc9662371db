// TEMPORARY: a few keys only, until the shared key-code table is in.
#include "platform/web/page_keys.h"

namespace platform::web {

PageKeyPress PageKeyboard::KeyDown(std::string_view key, std::string_view, int modifiers) {
  PageKeyPress press;
  const bool ctrl = modifiers & kCtrl;
  // Break needs Ctrl held; without it these two names fall through and give no codes, so the
  // browser keeps the key.
  if ((key == "Pause" || key == "Cancel") && ctrl) {
    press.isBreak = true;
  } else if (key == "Enter") {
    press.codes = {13};
  } else if (key == "Backspace") {
    press.codes = {8};
  } else if (key == "Escape") {
    press.codes = {27};
  } else if (key.size() == 1 && !ctrl && !(modifiers & kAlt)) {
    // Only one-byte keys get here; a name such as "Shift" is longer and leaves `codes` empty.
    press.codes = {static_cast<std::uint8_t>(key[0])};
  }
  return press;
}

std::vector<std::uint8_t> PageKeyboard::KeyUp(std::string_view, std::string_view, int) { return {}; }

}  // namespace platform::web
