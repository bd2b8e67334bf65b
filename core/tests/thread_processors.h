#pragma once
// The processors each thread of a process may run on, as the kernel lists
// them ("3", "0-14"), for tests of where processes are kept.

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

inline std::vector<std::string> processor_lists_of_threads(pid_t pid) {
  std::vector<std::string> lists;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream in(task.path() / "status");
    for (std::string line; std::getline(in, line);)
      if (line.rfind("Cpus_allowed_list:", 0) == 0) lists.push_back(line.substr(line.find_first_not_of(" \t", 18)));
  }
  return lists;
}
