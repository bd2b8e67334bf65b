#pragma once
// Threads that flush open files and folders to disk side by side, for a
// writer that must have several of them on disk before it goes on. A disk
// (and the virtual disk of a guest machine) serves flushes that are issued
// together in much less than the sum of their times, while a thread that
// issues them in turn waits for each; writers on several threads that share
// the workers also keep the disk's queue full instead of waiting one after
// the other.
//
// The thread that asks flushes too: it takes the flushes of its own request
// that no worker has taken yet, so that a request never waits behind the
// requests of other threads for longer than its flushes one by one take.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class flush_workers {
 public:
  explicit flush_workers(std::size_t threads);
  // Waits for the flushes under way; the workers end.
  ~flush_workers();
  flush_workers(const flush_workers&) = delete;
  flush_workers& operator=(const flush_workers&) = delete;

  // fsync of every descriptor, side by side; returns when all have ended.
  // Element i of the result is 0 or the errno with which fds[i] failed.
  std::vector<int> flush_all(const std::vector<int>& fds);

 private:
  struct request;
  void run();
  // Flushes the next descriptor of r not taken yet; false when none is left.
  static bool flush_next(request& r);

  std::mutex mutex_;
  std::condition_variable work_;
  bool stopping_ = false;
  std::deque<std::shared_ptr<request>> requests_;
  std::vector<std::thread> threads_;
};
