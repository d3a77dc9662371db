#include "platform/host/window_module.h"

#include <dlfcn.h>

#include <cstdio>
#include <system_error>

#include "platform/host/data_folder.h"
#include "platform/machine/exit_codes.h"

#ifndef MORVETH_INSTALLED_MODULES
#define MORVETH_INSTALLED_MODULES "../lib/morveth/modules"
#endif

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr const char* kModuleName = "morveth-window.so";

}  // namespace

fs::path WindowModulePath(const fs::path& executable, const fs::path& installedRelative) {
  const fs::path home = executable.parent_path();
  std::error_code error;
  if (fs::exists(home / kModuleName, error)) return home / kModuleName;
  return (home / installedRelative / kModuleName).lexically_normal();
}

int RunWindowedFromModule(const WindowOptions& options, const std::function<void()>& body, const char* argv0) {
  const fs::path executable = RunningExecutable(argv0);
  const fs::path module =
      executable.empty() ? fs::path(kModuleName) : WindowModulePath(executable, MORVETH_INSTALLED_MODULES);
  // Every symbol bound at once: a module that does not fit the program fails here, not later.
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  using Entry = int (*)(const WindowOptions*, const std::function<void()>*);
  Entry entry = handle ? reinterpret_cast<Entry>(dlsym(handle, "MorvethRunWindowed")) : nullptr;
  if (!entry) {
    const char* why = dlerror();
    std::fprintf(stderr, "morveth: cannot open a window: cannot load %s (%s); use --headless\n", module.c_str(),
                 why ? why : "no entry");
    return kExitNoDisplay;
  }
  // The module stays loaded: SDL's threads and handlers live in it until the process ends.
  return entry(&options, &body);
}

}  // namespace platform
