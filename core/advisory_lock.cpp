#include "core/advisory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

advisory_lock::advisory_lock(const std::string& path, std::chrono::milliseconds wait) {
  // Not blocking on a FIFO's open; only a file or a folder is locked.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) return;
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
    ::close(fd_);
    fd_ = -1;
    return;
  }
  if (wait == std::chrono::milliseconds::max()) {
    while (::flock(fd_, LOCK_EX) != 0)
      if (errno != EINTR) return;
    held_ = true;
    return;
  }
  const auto end = std::chrono::steady_clock::now() + wait;
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() > end) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  held_ = true;
}

advisory_lock::~advisory_lock() {
  if (fd_ >= 0) ::close(fd_);
}
