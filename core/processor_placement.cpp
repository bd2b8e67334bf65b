/*
 * Picks processors for worker processes and pins processes to them. The choice is a chain: the
 * calling thread's affinity mask, less the processors busy with device interrupts, less those on
 * which other processes are already pinned, then an even spread over what remains. The parsing and
 * choosing steps work on text and lists passed in, while thin wrappers fetch /proc and the process
 * id. Nothing is cached, so each call sees the system as it is then. Choosing reserves nothing:
 * another program sees a choice only after keep_process_on has applied it, so both steps belong
 * under one lock.
 */
#include "core/processor_placement.h"

#include <sched.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <system_error>

#include "core/text_routines.h"

std::vector<int> processors_of_this_process() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> processors;
  // Process id 0 means the calling thread. The empty list of a failure passes through the later
  // steps unchanged and ends as "no placement".
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return processors;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &set)) processors.push_back(cpu);
  return processors;
}

std::vector<std::pair<int, std::uint64_t>> device_interrupts_per_processor(const std::string& text) {
  std::istringstream in(text);
  std::string header;
  std::getline(in, header);
  // A column's position need not equal its processor number: a header "CPU0 CPU2" gives {0, 2}.
  std::vector<int> columns;  // the processor of each column
  {
    std::istringstream h(header);
    for (std::string word; h >> word;) {
      // "CPU" and one to six digits, so std::stoi below cannot overflow.
      const bool processor = word.size() >= 4 && word.size() <= 9 && word.compare(0, 3, "CPU") == 0 &&
                             word.find_first_not_of("0123456789", 3) == std::string::npos;
      // One foreign word voids the whole header. The empty result makes
      // processors_apart_from_devices count zero for each processor and drop none.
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
      // A row's counts are followed by words describing the interrupt, so the first word that is
      // no number ends the row. Nineteen digits fit in 64 bits, which keeps std::stoull from
      // throwing.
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
  // With fewer than two processors there are no others to compare with, and the division by size -
  // 1 below would fail.
  if (allowed.size() < 2) return allowed;
  // Processors without a column count as zero.
  auto count = [&](int p) -> long double { return served.count(p) ? served[p] : 0; };
  long double total = 0;
  for (const int p : allowed) total += count(p);
  std::vector<int> quiet;
  for (const int p : allowed) {
    // With counts 5000, 100, 200 and 300 the first has others = 200 and a limit of 1000, so it is
    // dropped; the second has others = 1833 and a limit of about 3667, so it stays. The smallest
    // count never exceeds the mean of the others, so the result is not empty.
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

// The formula yields positions in `allowed`, not processor numbers. For m = 8 and 3 workers the
// positions are 2, 4, 6 with offset 0, and 7, 1, 3 with offset 5: the offset turns all of them
// alike, so they stay different.
std::vector<int> processors_for_workers(const std::vector<int>& allowed, std::size_t workers, std::size_t offset) {
  const std::size_t m = allowed.size();
  std::vector<int> chosen;
  if (workers == 0 || m < workers + 2) return chosen;
  // Worker k at (k + 1) m / (workers + 1): evenly apart, and strictly
  // growing below m, so that no two workers share a processor.
  for (std::size_t k = 0; k < workers; ++k) chosen.push_back(allowed[(offset + (k + 1) * m / (workers + 1)) % m]);
  return chosen;
}

std::vector<int> processors_for_workers_apart_from(const std::vector<int>& allowed, const std::vector<int>& taken,
                                                   std::size_t workers, std::size_t offset) {
  const std::set<int> kept(taken.begin(), taken.end());
  std::vector<int> free;
  std::copy_if(allowed.begin(), allowed.end(), std::back_inserter(free), [&](int p) { return !kept.contains(p); });
  auto chosen = processors_for_workers(free, workers, offset);
  // Empty means that fewer than workers + 2 processors were free. With 8 allowed, 4 taken and 3
  // workers, 4 are free but 5 needed, so all 8 are used and sharing is accepted.
  return chosen.empty() ? processors_for_workers(allowed, workers, offset) : chosen;
}

std::vector<int> processors_for_workers_of_this_program(std::size_t workers) {
  // Only this very process is left out of the processors kept by others; workers it has already
  // pinned count as taken.
  return processors_for_workers_apart_from(processors_for_compute(), processors_kept_by_other_processes(), workers,
                                           static_cast<std::size_t>(::getpid()));
}

std::string worker_placement_lock_folder() {
  std::error_code ec;
  return std::filesystem::is_directory("/run/lock", ec) ? "/run/lock" : "/tmp";
}

std::vector<int> processors_of_list(std::string_view list) {
  while (!list.empty() && (list.back() == '\n' || list.back() == ' ' || list.back() == '\t')) list.remove_suffix(1);
  // The set sorts and merges items: "2-3,0,3" gives 0, 2, 3.
  std::set<int> processors;
  auto number = [](std::string_view digits, int& out) {
    // Five digits at most keep std::stoi in range, and the CPU_SETSIZE bound limits the length of
    // the range loop below.
    if (digits.size() > 5 || !all_digits(digits)) return false;
    out = std::stoi(std::string(digits));
    return out < CPU_SETSIZE;
  };
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view item = list.substr(0, comma);
    const std::size_t dash = item.find('-');
    int first = 0, last = 0;
    if (!number(item.substr(0, dash), first)) return {};
    if (dash == std::string_view::npos)
      last = first;
    else if (!number(item.substr(dash + 1), last) || last < first)
      return {};
    for (int p = first; p <= last; ++p) processors.insert(p);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
    // Without this test the loop would simply end and "0-3," would pass as "0-3".
    if (list.empty()) return {};  // a list does not end on a comma
  }
  return {processors.begin(), processors.end()};
}

int processor_kept_alone(const std::string& status) {
  // The colon belongs to the key: lines are matched by prefix.
  constexpr std::string_view key = "Cpus_allowed_list:";
  std::istringstream in(status);
  bool own_memory = false;
  std::vector<int> allowed;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmSize:", 0) == 0) own_memory = true;
    if (line.rfind(key, 0) != 0) continue;
    std::string_view value(line);
    value.remove_prefix(key.size());
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    allowed = processors_of_list(value);
  }
  // Decided after the whole text, so the order of the two lines does not matter. An empty text or
  // a malformed list also gives -1.
  return own_memory && allowed.size() == 1 ? allowed.front() : -1;
}

std::vector<int> processors_kept_by_other_processes() {
  const std::string self = std::to_string(::getpid());
  std::set<int> taken;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    // Process folders are the ones with numeric names; the rest of /proc is skipped.
    if (name.size() > 9 || !all_digits(name) || name == self) continue;
    // A process that ended meanwhile has no status to read.
    std::ifstream in(entry.path() / "status");
    std::ostringstream text;
    text << in.rdbuf();
    if (const int p = processor_kept_alone(text.str()); p >= 0) taken.insert(p);
  }
  return {taken.begin(), taken.end()};
}

bool keep_process_on(std::int64_t pid, int processor) {
  // Zero must be refused here, since sched_setaffinity would take it as the calling thread.
  // CPU_SET needs a processor below CPU_SETSIZE.
  if (pid <= 0 || processor < 0 || processor >= CPU_SETSIZE) return false;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(processor, &set);
  // This sets only the thread whose id equals pid, the main thread, and its outcome alone decides
  // the return value.
  if (::sched_setaffinity(static_cast<pid_t>(pid), sizeof set, &set) != 0) return false;
  // The other threads one by one, twice: a thread that one of them started
  // while the first pass went on took the mask of the thread that started it.
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (int pass = 0; pass < 2; ++pass) {
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
      const std::string name = task.path().filename().string();
      if (name.size() > 9 || !all_digits(name)) continue;
      // A thread that ended meanwhile is passed over.
      ::sched_setaffinity(static_cast<pid_t>(std::stoll(name)), sizeof set, &set);
    }
  }
  return true;
}
