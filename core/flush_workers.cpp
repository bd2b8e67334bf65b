#include "core/flush_workers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <utility>

struct flush_workers::request {
  std::vector<std::function<void(flush_workers&)>> jobs;
  std::atomic<std::size_t> next{0};  // the next job to take
  std::size_t ended = 0;             // under done_mutex
  std::mutex done_mutex;
  std::condition_variable done;
};

flush_workers::flush_workers(std::size_t threads, std::function<int(int fd)> flush) : flush_(std::move(flush)) {
  if (!flush_) flush_ = [](int fd) { return ::fsync(fd) == 0 ? 0 : errno; };
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

flush_workers::~flush_workers() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (auto& t : threads_) t.join();
}

int flush_workers::timed_flush(int fd) {
  const auto began = std::chrono::steady_clock::now();
  const int result = flush_(fd);
  const std::int64_t took =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - began).count();
  // About the mean of the last four: a quick flush among slow ones (a file
  // with nothing left to write) does not turn the workers off.
  std::int64_t mean = flush_time_ns_.load(std::memory_order_relaxed);
  while (!flush_time_ns_.compare_exchange_weak(mean, mean < 0 ? took : mean + (took - mean) / 4,
                                               std::memory_order_relaxed)) {
  }
  return result;
}

bool flush_workers::fans_out() const {
  if (threads_.empty()) return false;
  const std::int64_t mean = flush_time_ns_.load(std::memory_order_relaxed);
  return mean < 0 || mean >= std::chrono::duration_cast<std::chrono::nanoseconds>(blocking_flush).count();
}

int flush_workers::flush(int fd) {
  struct stat st{};
  if (::fstat(fd, &st) != 0) return timed_flush(fd);
  const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
  std::unique_lock<std::mutex> lock(flushes_mutex_);
  file_flushes& f = flushes_[id];  // a map's elements stay where they are
  ++f.askers;
  // What this request is to put on disk was changed before now: a flush
  // under way may have begun before, the next one begins after.
  const std::uint64_t wanted = f.started + 1;
  while (f.ended < wanted) {
    if (f.running) {
      flush_ended_.wait(lock);
      continue;
    }
    f.running = true;
    const std::uint64_t number = ++f.started;
    lock.unlock();
    const int result = timed_flush(fd);
    lock.lock();
    f.running = false;
    f.ended = number;
    f.result = result;
    flush_ended_.notify_all();
  }
  const int result = f.result;
  if (--f.askers == 0) flushes_.erase(id);
  return result;
}

bool flush_workers::run_next(request& r) {
  const std::size_t i = r.next.fetch_add(1);
  if (i >= r.jobs.size()) return false;
  r.jobs[i](*this);
  {
    std::lock_guard<std::mutex> lock(r.done_mutex);
    ++r.ended;
  }
  r.done.notify_all();
  return true;
}

void flush_workers::run() {
  for (;;) {
    std::shared_ptr<request> r;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_.wait(lock, [&] { return stopping_ || !requests_.empty(); });
      if (requests_.empty()) return;
      r = std::move(requests_.front());
      requests_.pop_front();
    }
    // Beside the asking thread and the other workers that took it.
    while (run_next(*r)) {
    }
  }
}

void flush_workers::run_side_by_side(std::vector<std::function<void(flush_workers&)>> jobs) {
  auto r = std::make_shared<request>();
  r->jobs = std::move(jobs);
  const std::size_t n = r->jobs.size();
  if (n > 1 && fans_out()) {
    std::size_t entries = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Once for every job beyond the one the asking thread takes, so that
      // as many workers take it at once (an entry whose request has ended
      // meanwhile is passed over).
      for (; entries + 1 < n && entries < threads_.size(); ++entries) requests_.push_back(r);
    }
    // One worker for each entry: the others sleep on.
    for (std::size_t i = 0; i < entries; ++i) work_.notify_one();
  }
  while (run_next(*r)) {
  }
  std::unique_lock<std::mutex> lock(r->done_mutex);
  r->done.wait(lock, [&] { return r->ended == n; });
}

std::vector<int> flush_workers::flush_all(const std::vector<int>& fds) {
  std::vector<int> results(fds.size(), 0);
  std::vector<std::function<void(flush_workers&)>> jobs;
  for (std::size_t i = 0; i < fds.size(); ++i)
    jobs.push_back([&results, &fds, i](flush_workers& w) { results[i] = w.flush(fds[i]); });
  run_side_by_side(std::move(jobs));
  return results;
}
