#pragma once
// Runs a check in a child process whose address space may grow only a
// little beyond what it has at the fork: a reader that tried to hold a huge
// file there fails to allocate (or is ended) instead of filling the memory
// of the machine, and the check counts as failed.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>
#include <functional>

// Bytes of address space of this process now (from /proc/self/statm).
inline std::size_t address_space_now() {
  std::ifstream in("/proc/self/statm");
  std::size_t pages = 0;
  in >> pages;
  return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// True when `check` returned true in the bounded child.
inline bool in_bounded_child(const std::function<bool()>& check, std::size_t extra = std::size_t{768} << 20) {
  const std::size_t bound = address_space_now() + extra;
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    struct rlimit r{};
    r.rlim_cur = r.rlim_max = bound;
    bool ok = false;
    if (::setrlimit(RLIMIT_AS, &r) == 0) {
      try {
        ok = check();
      } catch (...) {
        ok = false;
      }
    }
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
