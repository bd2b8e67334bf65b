#include "core/processor_placement.h"

#include <sched.h>
#include <sys/types.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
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

std::vector<std::pair<int, std::uint64_t>> device_interrupts_per_processor(const std::string& text) {
  std::istringstream in(text);
  std::string header;
  std::getline(in, header);
  std::vector<int> columns;  // the processor of each column
  {
    std::istringstream h(header);
    for (std::string word; h >> word;) {
      const bool processor = word.size() >= 4 && word.size() <= 9 && word.compare(0, 3, "CPU") == 0 &&
                             word.find_first_not_of("0123456789", 3) == std::string::npos;
      if (!processor) return {};
      columns.push_back(std::stoi(word.substr(3)));
    }
  }
  std::vector<std::uint64_t> counts(columns.size(), 0);
  for (std::string line; std::getline(in, line);) {
    std::istringstream row(line);
    std::string label;
    row >> label;
    // "36:" is a device's interrupt; "LOC:", "RES:" and the like are the processors' own.
    if (label.size() < 2 || label.back() != ':' || label.find_first_not_of("0123456789") != label.size() - 1) continue;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      std::string count;
      if (!(row >> count) || count.empty() || count.size() > 19 ||
          count.find_first_not_of("0123456789") != std::string::npos)
        break;
      counts[c] += std::stoull(count);
    }
  }
  std::vector<std::pair<int, std::uint64_t>> per_processor;
  for (std::size_t c = 0; c < columns.size(); ++c) per_processor.emplace_back(columns[c], counts[c]);
  return per_processor;
}

std::vector<int> processors_apart_from_devices(const std::vector<int>& allowed,
                                               const std::vector<std::pair<int, std::uint64_t>>& interrupts) {
  std::map<int, std::uint64_t> served(interrupts.begin(), interrupts.end());
  if (allowed.size() < 2) return allowed;
  auto count = [&](int p) -> long double { return served.count(p) ? served[p] : 0; };
  long double total = 0;
  for (const int p : allowed) total += count(p);
  std::vector<int> quiet;
  for (const int p : allowed) {
    const long double others = (total - count(p)) / static_cast<long double>(allowed.size() - 1);
    if (count(p) <= std::max<long double>(1000, 2 * others)) quiet.push_back(p);
  }
  return quiet;
}

std::vector<int> processors_for_compute() {
  std::ifstream in("/proc/interrupts");
  std::ostringstream text;
  text << in.rdbuf();
  return processors_apart_from_devices(processors_of_this_process(), device_interrupts_per_processor(text.str()));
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
