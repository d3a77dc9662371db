// Starts a program and reports on descriptor 3 its process id, once it runs, and then its wait
// status and the high-water mark of its resident memory over its whole life (kilobytes). The
// kernel counts into that figure the memory of the process the program was forked from: forked
// from this small one rather than from a large test program, the figure is the program's own.
//   life_peak PROGRAM [ARGUMENT...]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("life_peak: usage: life_peak PROGRAM [ARGUMENT...]\n", stderr);
    return 64;
  }
  int execDone[2];
  if (pipe2(execDone, O_CLOEXEC) != 0) return 71;
  const pid_t pid = fork();
  if (pid < 0) return 71;
  if (pid == 0) {
    close(3);
    execv(argv[1], argv + 1);
    _exit(127);
  }
  close(execDone[1]);
  char ignored;
  while (read(execDone[0], &ignored, 1) < 0 && errno == EINTR) {}
  dprintf(3, "%d\n", static_cast<int>(pid));
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {}
  dprintf(3, "%d %ld\n", status, usage.ru_maxrss);
  return 0;
}
