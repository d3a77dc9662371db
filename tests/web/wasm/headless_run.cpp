// test::RunHeadless for the tests built as WebAssembly: the same in-process run under the
// headless backend, its snapshots taken and dropped (without libpng there are no snapshot
// files). The rest of test_support.h (processes, files) is for the native build alone.
#include <gtest/gtest.h>

#include "platform/backends/headless/headless_backend.h"
#include "platform/backends/headless/key_script.h"
#include "platform/backends/headless/snapshot_files.h"
#include "platform/machine/backend.h"
#include "platform/runtime/console.h"
#include "support/test_support.h"

namespace test {

int RunHeadless(std::string_view script, const std::function<void()>& body, const std::filesystem::path&) {
  platform::headless::KeyScriptError error;
  bool ok = false;
  auto items = platform::headless::ParseKeyScript(script, error, ok);
  if (!ok) {
    ADD_FAILURE() << error.message;
    return -1;
  }
  platform::ResetVideoHardware();
  ResetConsole();
  auto backend = platform::headless::MakeHeadlessBackend(
      std::move(items), [](const std::string&) { platform::headless::SnapshotFiles(); });
  const platform::BackendInstalled installed(backend.get());
  return platform::RunProgram(body);
}

}  // namespace test
