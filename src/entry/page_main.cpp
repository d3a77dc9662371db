// morveth in a web page: the program, run by web/program-side.js (in a Web Worker). The page
// starts it with no arguments (the program itself), with "--keys SCRIPT": a headless run in
// virtual time, whose snapshot files (but the PNGs and GIFs) go to the page instead of a folder,
// or with "--replay SCRIPT" or "--play SCRIPT": the program itself after those keys, typed at
// once or at their own speed; or, for a key script with a NUL in it, with "--keys-from-page"
// after morveth_set_key_script.
#include <emscripten.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "platform/backends/headless/headless_backend.h"
#include "platform/backends/headless/key_script.h"
#include "platform/backends/headless/snapshot_files.h"
#include "platform/backends/headless/typed_ahead.h"
#include "platform/backends/web/page_calls.h"
#include "platform/backends/web/picture_maker.h"
#include "platform/backends/web/screen_state.h"
#include "platform/backends/web/user_files.h"
#include "platform/backends/web/web_backend.h"
#include "platform/host/file_input.h"
#include "platform/machine/exit_codes.h"
#include "platform/machine/key_history.h"
#include "platform/machine/platform.h"
#include "platform/render/screen_texts.h"
#include "shell/program.h"

namespace {

constexpr const char* kProgramFolder = "/morveth";  // where the page's files are put
constexpr const char* kRecipes = "/recipes/pictures.recipes";
constexpr std::size_t kLongestRecipes = 1 << 20;

platform::web::WebBackend backend;
platform::web::ScreenWatcher watcher;
std::span<const std::uint8_t> changedScreen;
std::string fileError;
std::string sessionKeys;
std::optional<platform::web::PictureMaker> pictures;

void MakePicture(const char* path) {
  if (const std::string error = pictures->BeforeOpening(path); !error.empty()) {
    std::fprintf(stderr, "morveth: %s\n", error.c_str());
  }
}

// The standard pictures are made as the program first opens them; without their recipes the
// program runs on, and finds none of them, as it would with its folder short of them.
void PreparePictures() {
  try {
    pictures.emplace(kProgramFolder, platform::ReadWholeFile(kRecipes, kLongestRecipes), kRecipes);
    platform::SetBeforeOpening(MakePicture);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "morveth: %s: %s\n", kRecipes, e.what());
  }
}
std::string scriptFromPage;

void SendSnapshot(const std::string& name) {
  for (const auto& file : platform::headless::SnapshotFiles()) {
    const std::string fileName = name + file.extension;
    morveth_page_snapshot(name.c_str(), fileName.c_str(), reinterpret_cast<const std::uint8_t*>(file.bytes.data()),
                          file.bytes.size());
  }
}

int RunScript(const std::string& keys) {
  platform::headless::KeyScriptError error;
  auto script = platform::headless::KeyScript::Parse(keys, error);
  if (!script) {
    std::fprintf(stderr, "morveth: %s\n", error.message.c_str());
    return platform::kExitUsage;
  }
  // A GIF is a picture file, as the PNGs are: the run records it, and the page has no file of it.
  auto headless =
      platform::headless::MakeHeadlessBackend(std::move(*script), SendSnapshot, [](const std::string&, const auto&) {});
  const platform::BackendInstalled installed(headless.get());
  return platform::RunProgram(StartProgram);
}

// The program itself, after the keys of `keys` typed ahead of the page's.
int RunAfter(const std::string& keys, platform::headless::ScriptPace pace) {
  platform::headless::KeyScriptError error;
  auto script = platform::headless::KeyScript::Parse(keys, error);
  if (!script) {
    std::fprintf(stderr, "morveth: %s\n", error.message.c_str());
    return platform::kExitUsage;
  }
  platform::headless::TypedAhead typed(backend, std::move(*script), pace);
  const platform::BackendInstalled installed(&typed);
  return platform::RunProgram(StartProgram);
}

}  // namespace

extern "C" {

// The keys so far as a key script: 0 the compact one that leads to the screen shown now (empty
// when it is too long to carry), 1 the session with its timing and screenshots. Valid until the
// next call.
EMSCRIPTEN_KEEPALIVE const char* morveth_session_keys(int session) {
  sessionKeys = session ? *platform::KeyHistoryScript(platform::KeyTiming::Real, true, false)
                        : platform::KeysToThisScreen().value_or("");
  return sessionKeys.c_str();
}

// The text chunks a picture of the screen shown now carries, a line each: keyword, a tab, text.
// Valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* morveth_screen_texts() {
  sessionKeys.clear();
  for (const platform::PngText& text : platform::ScreenPngTexts()) {
    sessionKeys.append(text.keyword).append("\t").append(text.text).append("\n");
  }
  return sessionKeys.c_str();
}

EMSCRIPTEN_KEEPALIVE void morveth_push_keys(const std::uint8_t* codes, int count, int repeat) {
  backend.PushKeyCodes({codes, static_cast<std::size_t>(count)}, repeat != 0);
}

EMSCRIPTEN_KEEPALIVE void morveth_push_break() { backend.PushBreak(); }

EMSCRIPTEN_KEEPALIVE int morveth_toggle_gif() { return backend.ToggleGif(); }

// The size of the screen's state when it changed since the last call, else 0; the bytes are
// at morveth_screen_bytes() until the next call.
EMSCRIPTEN_KEEPALIVE int morveth_screen_changed() {
  changedScreen = watcher.Changed();
  return static_cast<int>(changedScreen.size());
}
EMSCRIPTEN_KEEPALIVE const std::uint8_t* morveth_screen_bytes() { return changedScreen.data(); }

// Puts a file of the user's into the program's folder. Returns 0, or a one-line reason.
EMSCRIPTEN_KEEPALIVE const char* morveth_add_file(const char* name, const std::uint8_t* bytes, int length) {
  fileError = platform::web::AddUserFile(kProgramFolder, name, {bytes, static_cast<std::size_t>(length)});
  if (fileError.empty() && pictures) pictures->GiveWay(name);
  return fileError.empty() ? nullptr : fileError.c_str();
}

// The key script of a "--keys-from-page" run, as its bytes.
EMSCRIPTEN_KEEPALIVE void morveth_set_key_script(const std::uint8_t* bytes, int length) {
  scriptFromPage.assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

}  // extern "C"

int main(int argc, char** argv) {
  // As the native program does with a data folder of its own that is missing: the current
  // folder stays, and the catalogue text is then not found there.
  if (::chdir(kProgramFolder) != 0) std::fprintf(stderr, "morveth: %s: %s\n", kProgramFolder, std::strerror(errno));
  PreparePictures();
  platform::ResetVideoHardware();
  int code;
  if (argc == 3 && std::strcmp(argv[1], "--keys") == 0) {
    code = RunScript(argv[2]);
  } else if (argc == 3 && std::strcmp(argv[1], "--replay") == 0) {
    code = RunAfter(argv[2], platform::headless::ScriptPace::AtOnce);
  } else if (argc == 3 && std::strcmp(argv[1], "--play") == 0) {
    code = RunAfter(argv[2], platform::headless::ScriptPace::AsTyped);
  } else if (argc == 2 && std::strcmp(argv[1], "--keys-from-page") == 0) {
    code = RunScript(scriptFromPage);
  } else {
    const platform::BackendInstalled installed(&backend);
    code = platform::RunProgram(StartProgram);
  }
  morveth_page_finished(code);
  return code;
}
