// Starting the program: a headless run that ends at once (its exit snapshot written) and
// --version, each a process from spawn to exit, against hello-world in C and in C++ (and
// /bin/true) started the same way.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs `arguments` with output to /dev/null in `directory`; false when it did not run.
bool Run(const std::vector<std::string>& arguments, const std::filesystem::path& directory) {
  std::vector<char*> argv;
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  pid_t pid = 0;
  const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  return spawned && waitpid(pid, &status, 0) == pid && WIFEXITED(status);
}

void Spawn(benchmark::State& state, const std::vector<std::string>& arguments) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("morveth-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  for (auto _ : state) {
    if (!Run(arguments, folder)) {
      state.SkipWithError("the process did not run");
      break;
    }
  }
  std::filesystem::remove_all(folder);
}

void BM_StartPlainProcess(benchmark::State& state) { Spawn(state, {"/bin/true"}); }
BENCHMARK(BM_StartPlainProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peers the start-up goals are set against: hello-world in C, and in C++ with iostream.
void BM_StartHelloC(benchmark::State& state) { Spawn(state, {MORVETH_HELLO_C}); }
BENCHMARK(BM_StartHelloC)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartHelloCxx(benchmark::State& state) { Spawn(state, {MORVETH_HELLO_CXX}); }
BENCHMARK(BM_StartHelloCxx)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartHeadlessRun(benchmark::State& state) {
  Spawn(state, {MORVETH_BINARY, "--headless", "--keys", "x", "--dir", MORVETH_DATA_DIR});
}
BENCHMARK(BM_StartHeadlessRun)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartVersion(benchmark::State& state) { Spawn(state, {MORVETH_BINARY, "--version"}); }
BENCHMARK(BM_StartVersion)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
