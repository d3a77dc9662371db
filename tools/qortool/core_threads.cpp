#include "core_threads.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

namespace qortool {

namespace {

// Thread t of a run goes to the t-th core this process may use, while there is one for each
// thread; the calling thread gets its own cores back at the end. Where the scheduler cannot be
// told, threads run wherever it puts them.
class Cores {
 public:
  explicit Cores(unsigned threads) {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
      for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set)) cpus_.push_back(cpu);
    }
    pin_ = threads > 1 && threads <= cpus_.size() &&
           pthread_getaffinity_np(pthread_self(), sizeof callers_, &callers_) == 0;
#else
    (void)threads;
#endif
  }
  Cores(const Cores&) = delete;
  Cores& operator=(const Cores&) = delete;
  ~Cores() {
#if defined(__linux__)
    if (pin_) pthread_setaffinity_np(pthread_self(), sizeof callers_, &callers_);
#endif
  }

  unsigned Count() const { return static_cast<unsigned>(cpus_.size()); }

  void Enter(unsigned thread) const {
#if defined(__linux__)
    if (!pin_) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpus_[thread], &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
#else
    (void)thread;
#endif
  }

 private:
  std::vector<int> cpus_;
#if defined(__linux__)
  bool pin_ = false;
  cpu_set_t callers_;
#endif
};

}  // namespace

unsigned UsableCores() {
  const unsigned cpus = Cores(1).Count();
  return cpus > 0 ? cpus : std::max(1u, std::thread::hardware_concurrency());
}

unsigned RunOnCores(unsigned threads, const std::function<void()>& work) {
  threads = std::max(threads, 1u);
  const Cores cores(threads);
  std::vector<std::thread> pool;
  pool.reserve(threads - 1);
  for (unsigned t = 1; t < threads; ++t) {
    try {
      pool.emplace_back([&cores, &work, t] {
        cores.Enter(t);
        work();
      });
    } catch (const std::system_error&) {
      break;  // the threads there are share the rest
    }
  }
  cores.Enter(0);
  work();
  for (std::thread& thread : pool) thread.join();
  return static_cast<unsigned>(pool.size()) + 1;
}

}  // namespace qortool
