#include "core/flush_workers.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>

struct flush_workers::request {
  std::vector<int> fds;
  std::vector<int> results;
  std::atomic<std::size_t> next{0};  // the next descriptor to take
  std::size_t ended = 0;             // under done_mutex
  std::mutex done_mutex;
  std::condition_variable done;
};

flush_workers::flush_workers(std::size_t threads) {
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

bool flush_workers::flush_next(request& r) {
  const std::size_t i = r.next.fetch_add(1);
  if (i >= r.fds.size()) return false;
  r.results[i] = ::fsync(r.fds[i]) == 0 ? 0 : errno;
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
    while (flush_next(*r)) {
    }
  }
}

std::vector<int> flush_workers::flush_all(const std::vector<int>& fds) {
  auto r = std::make_shared<request>();
  r->fds = fds;
  r->results.assign(fds.size(), 0);
  if (fds.size() > 1 && !threads_.empty()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Once for every descriptor beyond the one the asking thread takes,
      // so that as many workers take it at once (an entry whose request has
      // ended meanwhile is passed over).
      for (std::size_t i = 1; i < fds.size() && i <= threads_.size(); ++i) requests_.push_back(r);
    }
    work_.notify_all();
  }
  while (flush_next(*r)) {
  }
  std::unique_lock<std::mutex> lock(r->done_mutex);
  r->done.wait(lock, [&] { return r->ended == r->fds.size(); });
  return r->results;
}
