#pragma once
// Test support: a dispatcher that queues every call of another thread to the
// thread that pumps it, as the windowed programs do, so a test's main thread
// plays the model's thread and decides when a worker may go on.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "core/dispatcher.h"

class queue_dispatcher : public dispatcher {
 public:
  explicit queue_dispatcher(std::thread::id model) : model_(model) {}
  void run_on_model_thread(const std::function<void()>& f) override {
    if (std::this_thread::get_id() == model_) {
      f();
      return;
    }
    std::mutex done_mutex;
    std::condition_variable done_cv;
    bool done = false;
    {
      std::lock_guard lock(mutex_);
      queue_.push_back([&] {
        f();
        std::lock_guard l(done_mutex);
        done = true;
        done_cv.notify_one();
      });
    }
    cv_.notify_one();
    std::unique_lock l(done_mutex);
    done_cv.wait(l, [&] { return done; });
    ++handovers;
  }
  // Runs queued work for up to the given time.
  void pump(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, wait, [&] { return !queue_.empty(); });
    while (!queue_.empty()) {
      auto job = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      job();
      lock.lock();
    }
  }
  std::atomic<int> handovers{0};

 private:
  std::thread::id model_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
};
