// The helpers of test_support.h that need the system, for Windows.
#ifdef _WIN32
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <stdexcept>

#include "test_support.h"

namespace test {

TempDir::TempDir() {
  // Several sources are mixed so that test processes started together are unlikely to try the same
  // names.
  std::mt19937_64 random(std::random_device{}() ^ GetCurrentProcessId() ^
                         static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto candidate =
        std::filesystem::temp_directory_path() / ("morveth-test-" + std::to_string(random() % 1000000000));
    std::error_code error;
    // create_directory returns true only when it made the folder itself, so a name already in use
    // leads to another attempt and is not shared.
    if (std::filesystem::create_directory(candidate, error)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

namespace {

// One argument as the C library's start-up code splits a command line back into argv.
std::wstring Quoted(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special only before a quote: there they are doubled and one more is added
    // for the quote itself. One backslash and a quote become three backslashes and a quote; before
    // other characters the count stays as it is.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  // The closing quote comes next, so backslashes at the end are doubled, or the last one would
  // escape it.
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

// The TRUE in the attributes lets a child process inherit the handle; without it the redirected
// streams would not reach the child.
HANDLE Inheritable(const std::filesystem::path& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ProcessResult RunProcess(const std::string& binary, const std::vector<std::string>& arguments,
                         const std::filesystem::path& workingDirectory, int timeLimitSeconds) {
  TempDir capture;
  std::wstring line = Quoted(std::filesystem::path(binary).wstring());
  for (const auto& a : arguments) line += L" " + Quoted(std::filesystem::path(a).wstring());
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = Inheritable("NUL", GENERIC_READ, OPEN_EXISTING);
  start.hStdOutput = Inheritable(capture / "out", GENERIC_WRITE, CREATE_ALWAYS);
  start.hStdError = Inheritable(capture / "err", GENERIC_WRITE, CREATE_ALWAYS);
  PROCESS_INFORMATION process{};
  // Under a busy wine a start now and then fails for want of a moment: it is tried again.
  bool started = false;
  DWORD why = 0;
  for (int attempt = 0; attempt < 3 && !started; ++attempt) {
    if (attempt > 0) Sleep(200);
    // The program is taken from the first quoted word of `line`. CreateProcessW may write to that
    // buffer, hence data() of a string that is not const.
    started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, workingDirectory.c_str(), &start,
                             &process);
    if (!started) why = GetLastError();
  }
  // The child has its own inherited handles, so these copies are closed whether it started or not.
  for (HANDLE h : {start.hStdInput, start.hStdOutput, start.hStdError}) CloseHandle(h);
  ProcessResult result;
  if (!started) {
    ADD_FAILURE() << binary << " could not be started: Windows error " << why;
    return result;
  }
  if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeLimitSeconds) * 1000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
    // TerminateProcess does not wait for the end, so this does, before the output is read and the
    // folder removed. exitCode keeps its -1 on this path.
    WaitForSingleObject(process.hProcess, INFINITE);
    ADD_FAILURE() << binary << " ran past its time limit of " << timeLimitSeconds << " s";
  } else {
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    result.exitCode = static_cast<int>(code);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  result.out = ReadFile(capture / "out");
  result.err = ReadFile(capture / "err");
  return result;
}

// No object is ever made here, so a test has to cope with nullptr, as it does without root
// elsewhere.
std::unique_ptr<ScratchTmpfs> ScratchTmpfs::Mount(const std::string&, std::string& why) {
  why = "Windows has no tmpfs";
  return nullptr;
}

ScratchTmpfs::~ScratchTmpfs() {}

bool MakeDeviceNode(const std::filesystem::path&, unsigned, unsigned, bool) { return false; }

}  // namespace test
#endif
