#include "message/processors.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <thread>

namespace velmora::message {

int AllowedProcessors() {
  cpu_set_t fixed;  // 1024 processors, without allocating
  CPU_ZERO(&fixed);
  if (sched_getaffinity(0, sizeof fixed, &fixed) == 0) return std::max(1, CPU_COUNT(&fixed));
  // A machine with more processors than the fixed set holds needs a larger one.
  for (int cpus = 4 * CPU_SETSIZE; errno == EINVAL && cpus <= (1 << 16); cpus *= 4) {
    const std::size_t size = CPU_ALLOC_SIZE(cpus);
    const std::unique_ptr<cpu_set_t, void (*)(cpu_set_t*)> set(CPU_ALLOC(cpus), [](cpu_set_t* s) { CPU_FREE(s); });
    if (!set) break;
    CPU_ZERO_S(size, set.get());
    if (sched_getaffinity(0, size, set.get()) == 0) return std::max(1, CPU_COUNT_S(size, set.get()));
  }
  // The system would not say: the processors the machine has.
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

}  // namespace velmora::message
