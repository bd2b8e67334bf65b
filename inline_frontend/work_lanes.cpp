/*
 * Runs posted jobs on one thread per lane and hands each answer back as a queued Qt event to the
 * thread that built the object. One mutex guards the queues, the unfinished counts and the stop
 * flag: post fills a queue, run empties it, and wait_until_idle watches the counts that run
 * lowers.
 */
#include "inline_frontend/work_lanes.h"

#include <QMetaObject>
#include <QObject>
#include <algorithm>

work_lanes::work_lanes(std::size_t lanes) : context_(new QObject) {
  // A request for 0 lanes still makes one, so the modulo in post never divides by zero.
  for (std::size_t i = 0; i < std::max<std::size_t>(lanes, 1); ++i) lanes_.push_back(std::make_unique<lane>());
  for (auto& l : lanes_) l->thread = std::thread([this, p = l.get()] { run(*p); });
}

work_lanes::~work_lanes() {
  wait_until_idle();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    *alive_ = false;
  }
  for (auto& l : lanes_) l->work.notify_one();
  for (auto& l : lanes_) l->thread.join();
  delete context_;  // with it the answers still waiting in the event queue
}

void work_lanes::post(std::size_t lane_number, std::function<void()> job, std::function<void()> answer) {
  lane& l = *lanes_[lane_number % lanes_.size()];
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++l.unfinished;
    l.jobs.push_back([this, job = std::move(job), answer = std::move(answer), alive = alive_]() mutable {
      try {
        job();
      } catch (...) {
      }
      // The answer is given only while the lanes exist (checked on the making thread).
      QMetaObject::invokeMethod(
          context_, [answer = std::move(answer), alive] { if (*alive) answer(); }, Qt::QueuedConnection);
    });
  }
  l.work.notify_one();
}

void work_lanes::wait_until_idle() {
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [this] {
    for (const auto& l : lanes_)
      if (l->unfinished > 0) return false;
    return true;
  });
}

void work_lanes::run(lane& l) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    l.work.wait(lock, [&] { return stopping_ || !l.jobs.empty(); });
    if (stopping_) return;
    auto job = std::move(l.jobs.front());
    l.jobs.pop_front();
    lock.unlock();
    job();
    lock.lock();
    // Lowered after the job has run, not when it is taken, so an empty queue with a job still
    // running does not count as idle.
    --l.unfinished;
    idle_.notify_all();
  }
}
