#pragma once
// What the kernel tells of each thread of a process in its status file, for
// tests of where threads are kept and how often they wait.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

// The value after `key` ("Cpus_allowed_list:") in the status of each thread
// of `pid`, by thread id; threads without that line are left out.
inline std::map<pid_t, std::string> status_of_threads(pid_t pid, const std::string& key) {
  std::map<pid_t, std::string> values;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream in(task.path() / "status");
    for (std::string line; std::getline(in, line);)
      if (line.rfind(key, 0) == 0) {
        const std::size_t at = line.find_first_not_of(" \t", key.size());
        values[static_cast<pid_t>(std::stol(task.path().filename().string()))] =
            at == std::string::npos ? std::string() : line.substr(at);
      }
  }
  return values;
}

// The processors each thread of `pid` may run on, as the kernel lists them
// ("3", "0-14").
inline std::vector<std::string> processor_lists_of_threads(pid_t pid) {
  std::vector<std::string> lists;
  for (const auto& [tid, list] : status_of_threads(pid, "Cpus_allowed_list:")) lists.push_back(list);
  return lists;
}

// How often each thread of `pid` went to sleep of its own accord (waited).
inline std::map<pid_t, std::uint64_t> waits_of_threads(pid_t pid) {
  std::map<pid_t, std::uint64_t> waits;
  for (const auto& [tid, count] : status_of_threads(pid, "voluntary_ctxt_switches:"))
    waits[tid] = std::stoull(count);
  return waits;
}
