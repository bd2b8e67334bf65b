#include "core/processor_placement.h"

#include <sched.h>
#include <sys/types.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

std::vector<int> processors_of_this_process() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> processors;
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return processors;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &set)) processors.push_back(cpu);
  return processors;
}

std::vector<int> processors_for_workers(const std::vector<int>& allowed, std::size_t workers, std::size_t offset) {
  const std::size_t m = allowed.size();
  std::vector<int> chosen;
  if (workers == 0 || m < workers + 2) return chosen;
  // Worker k at (k + 1) m / (workers + 1): evenly apart, and strictly
  // growing below m, so that no two workers share a processor.
  for (std::size_t k = 0; k < workers; ++k) chosen.push_back(allowed[(offset + (k + 1) * m / (workers + 1)) % m]);
  return chosen;
}

bool keep_process_on(std::int64_t pid, int processor) {
  if (pid <= 0 || processor < 0 || processor >= CPU_SETSIZE) return false;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(processor, &set);
  if (::sched_setaffinity(static_cast<pid_t>(pid), sizeof set, &set) != 0) return false;
  // The other threads one by one, twice: a thread that one of them started
  // while the first pass went on took the mask of the thread that started it.
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (int pass = 0; pass < 2; ++pass) {
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
      const std::string name = task.path().filename().string();
      if (name.empty() || name.size() > 9 || name.find_first_not_of("0123456789") != std::string::npos) continue;
      // A thread that ended meanwhile is passed over.
      ::sched_setaffinity(static_cast<pid_t>(std::stoll(name)), sizeof set, &set);
    }
  }
  return true;
}
