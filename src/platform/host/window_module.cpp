/*
 * Finds the shared object that runs the window and hands control to it. RunWindowedFromModule asks
 * ThisProgram where the running executable lies and WindowModulePath for the module that goes with
 * it; with no executable found, a fixed installed path is used. ThisProgram falls back on the name
 * the kernel ran, which counts only if IsThisProgram matches that file with the program headers in
 * memory. The module's result is passed on, and a failed load gives kExitNoDisplay.
 */
#include "platform/host/window_module.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

#include "platform/host/one_line.h"
#include "platform/machine/exit_codes.h"

#ifndef MORVETH_INSTALLED_MODULES
#define MORVETH_INSTALLED_MODULES "../lib/morveth/modules"
#endif
#ifndef MORVETH_INSTALLED_MODULES_FULL
#define MORVETH_INSTALLED_MODULES_FULL "/usr/local/lib/morveth/modules"
#endif

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr const char* kModuleName = "morveth-window.so";

// A short read, as from a file cut off, counts as failure.
bool ReadAt(int fd, void* into, std::size_t size, off_t offset) {
  return ::pread(fd, into, size, offset) == static_cast<ssize_t>(size);
}

}  // namespace

bool IsThisProgram(const fs::path& candidate) {
  const auto* loaded = reinterpret_cast<const ElfW(Phdr)*>(getauxval(AT_PHDR));
  const std::size_t count = getauxval(AT_PHNUM);
  if (!loaded || count == 0) return false;
  // Where the program was loaded: its header table's address less the one it names for itself.
  std::uintptr_t bias = 0;
  bool found = false;
  for (std::size_t i = 0; i < count && !found; ++i) {
    if (loaded[i].p_type == PT_PHDR) {
      // With the table at 0x555555554040 and p_vaddr 0x40 the bias is 0x555555554000; a program
      // loaded at its own addresses gives 0.
      bias = reinterpret_cast<std::uintptr_t>(loaded) - loaded[i].p_vaddr;
      found = true;
    }
  }
  if (!found) return false;
  // O_NONBLOCK keeps a FIFO from holding up the open until a writer comes, and O_NOCTTY keeps a
  // terminal from becoming the controlling one; the S_ISREG test then turns both away.
  const int fd = ::open(candidate.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  ElfW(Ehdr) header;
  // The order matters: header is filled by ReadAt before its fields are looked at, and e_phnum and
  // e_phentsize must agree before the table is read with sizes taken from memory.
  bool same = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ReadAt(fd, &header, sizeof header, 0) &&
              std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_phnum == count &&
              header.e_phentsize == sizeof(ElfW(Phdr)) && header.e_entry + bias == getauxval(AT_ENTRY);
  if (same) {
    std::vector<ElfW(Phdr)> inFile(count);
    same = ReadAt(fd, inFile.data(), count * sizeof(ElfW(Phdr)), static_cast<off_t>(header.e_phoff)) &&
           std::memcmp(inFile.data(), loaded, count * sizeof(ElfW(Phdr))) == 0;
  }
  ::close(fd);
  return same;
}

fs::path ThisProgram(const fs::path& procSelfExe, const fs::path& startFolder) {
  std::error_code error;
  const fs::path self = fs::read_symlink(procSelfExe, error);
  if (!error && self.is_absolute()) return self;
  // The name the kernel was given to run (argv[0] is whatever the caller chose).
  const char* executed = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  if (!executed || !*executed) return {};
  fs::path path(executed);
  // A relative name holds only from the folder the program was started in, so without startFolder
  // it cannot be resolved.
  if (path.is_relative()) {
    if (startFolder.empty()) return {};
    path = startFolder / path;
  }
  return IsThisProgram(path) ? path.lexically_normal() : fs::path();
}

fs::path WindowModulePath(const fs::path& executable, const fs::path& installedRelative) {
  const fs::path home = executable.parent_path();
  std::error_code error;
  // A module beside the executable wins over the installed one. Otherwise /usr/local/bin with
  // ../lib/morveth/modules gives /usr/local/lib/morveth/modules/morveth-window.so, whose existence
  // is left for dlopen to find out.
  if (fs::exists(home / kModuleName, error)) return home / kModuleName;
  return (home / installedRelative / kModuleName).lexically_normal();
}

int RunWindowedFromModule(const WindowOptions& options, const std::function<void()>& body) {
  const fs::path executable = ThisProgram("/proc/self/exe", options.startFolder);
  const fs::path module = executable.empty() ? fs::path(MORVETH_INSTALLED_MODULES_FULL) / kModuleName
                                             : WindowModulePath(executable, MORVETH_INSTALLED_MODULES);
  // Every symbol bound at once: a module that does not fit the program fails here, not later.
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  using Entry = int (*)(const WindowOptions*, const std::function<void()>*);
  Entry entry = handle ? reinterpret_cast<Entry>(dlsym(handle, "MorvethRunWindowed")) : nullptr;
  // Both a failed dlopen and a missing entry symbol end here, and dlerror tells which it was.
  if (!entry) {
    const char* why = dlerror();
    std::fprintf(stderr, "morveth: cannot open a window: cannot load %s (%s); use --headless\n",
                 ShowControlCharacters(module.string()).c_str(), ShowControlCharacters(why ? why : "no entry").c_str());
    return kExitNoDisplay;
  }
  // The module stays loaded: SDL's threads and handlers live in it until the process ends.
  return entry(&options, &body);
}

}  // namespace platform
