#pragma once
// Threads that flush open files and folders to disk side by side, for a
// writer that must have several of them on disk before it goes on (and that
// may hand them other jobs of that kind, such as making the files first). A disk
// (and the virtual disk of a guest machine) serves flushes that are issued
// together in much less than the sum of their times, while a thread that
// issues them in turn waits for each; writers on several threads that share
// the workers also keep the disk's queue full instead of waiting one after
// the other.
//
// The thread that asks flushes too: it takes the flushes of its own request
// that no worker has taken yet, so that a request never waits behind the
// requests of other threads for longer than its flushes one by one take.
//
// Where flushes do not wait for a disk (a file system in memory, a disk
// whose cache holds what it was given), the asking thread runs every job
// itself: waking workers would then cost more than it saves, and their
// wake-ups take the processors from other programs' threads (the engines)
// and move those away from what their processors' caches hold. How long
// the last flushes took decides it; it is measured again all the time.
//
// Flushes of one file or folder asked for by several threads at once are
// made together: a flush that starts after a request was made puts what was
// changed before on disk, so a request waits for the flush under way to end
// and is then served by the next one, which it or another waiting request
// starts for all of them. Writers that add names to the same folders (the
// station's filing lanes) then flush each folder about once per round
// instead of once each, one after the other, as the file system makes
// flushes of one folder wait for each other.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class flush_workers {
 public:
  // flush: how one descriptor is flushed (0 or an errno); empty: fsync.
  explicit flush_workers(std::size_t threads, std::function<int(int fd)> flush = {});
  // Waits for the flushes under way; the workers end.
  ~flush_workers();
  flush_workers(const flush_workers&) = delete;
  flush_workers& operator=(const flush_workers&) = delete;

  // fsync of every descriptor, side by side; returns when all have ended.
  // Element i of the result is 0 or the errno with which fds[i] failed.
  std::vector<int> flush_all(const std::vector<int>& fds);
  // Runs the jobs side by side (the asking thread takes its part) and
  // returns when all have ended; a job gets the workers for its flushes. A
  // job must not throw, and it runs on another thread than the caller's:
  // what the caller's thread holds (a guard of checked writes) does not hold
  // there.
  void run_side_by_side(std::vector<std::function<void(flush_workers&)>> jobs);
  // fsync of fd, made together with the flushes of the same file that other
  // requests ask for meanwhile: 0 or the errno of the flush that served it.
  int flush(int fd);
  // Whether the jobs of a request are handed to the workers: there are
  // workers, and the flushes wait for a disk (or none was made yet).
  bool fans_out() const;

  // A flush that takes less than this does not wait for a disk.
  static constexpr std::chrono::microseconds blocking_flush{50};

 private:
  struct request;
  void run();
  // Runs the next job of r not taken yet; false when none is left.
  bool run_next(request& r);

  // The flushes of one file (by device and inode) asked for at the moment.
  struct file_flushes {
    std::uint64_t started = 0;  // flushes started so far
    std::uint64_t ended = 0;    // the number of the last one that ended
    bool running = false;
    int result = 0;             // of the last one that ended
    std::size_t askers = 0;     // requests waiting for one
  };
  // Runs flush_ on fd and counts its time into flush_time_ns_.
  int timed_flush(int fd);

  std::function<int(int fd)> flush_;
  // How long a flush takes, averaged over the last ones; < 0 before the first.
  std::atomic<std::int64_t> flush_time_ns_{-1};
  std::mutex flushes_mutex_;
  std::condition_variable flush_ended_;
  std::map<std::pair<dev_t, ino_t>, file_flushes> flushes_;

  std::mutex mutex_;
  std::condition_variable work_;
  bool stopping_ = false;
  std::deque<std::shared_ptr<request>> requests_;
  std::vector<std::thread> threads_;
};
