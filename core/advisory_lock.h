#pragma once
// An exclusive advisory lock (flock) on a file or folder that programs
// agree on, held while the object lives: so that two programs (or two
// stations) do not do one thing at once. Closing ends it, and so does the
// end of the holder's process, so a holder that died leaves no lock behind.

#include <chrono>
#include <string>

class advisory_lock {
 public:
  // Waits as long as another holds it (forever, or up to `wait`), and then
  // holds nothing when it is still held or `path` cannot be opened: the
  // caller goes on without it. Reading is enough to lock; only a file or a
  // folder is locked (a FIFO or device at `path` is never waited on).
  explicit advisory_lock(const std::string& path, std::chrono::milliseconds wait = std::chrono::milliseconds::max());
  ~advisory_lock();
  advisory_lock(const advisory_lock&) = delete;
  advisory_lock& operator=(const advisory_lock&) = delete;

  bool held() const { return held_; }
  // `path` is a file or folder that could be opened: where it is not held
  // nonetheless, another holds it or the file system has no such locks.
  bool opened() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  bool held_ = false;
};
