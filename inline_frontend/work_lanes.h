#pragma once
// A fixed number of lanes, each a thread of its own that runs the jobs
// handed to it one after the other in the order they came. The answer of a
// job runs afterwards on the thread that made the lanes, from its event
// loop (a QCoreApplication must exist there). Jobs of different lanes run
// side by side: a lane whose job waits for the disk holds no other lane,
// and none holds the thread that made them.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QObject;

class work_lanes {
 public:
  explicit work_lanes(std::size_t lanes);
  // Every job handed over ends first; the answers not given yet are dropped.
  ~work_lanes();
  work_lanes(const work_lanes&) = delete;
  work_lanes& operator=(const work_lanes&) = delete;

  std::size_t size() const { return lanes_.size(); }
  // Runs job on lane `lane % size()`, then answer on the making thread. A
  // job must not throw (one that does is ended there).
  void post(std::size_t lane, std::function<void()> job, std::function<void()> answer);
  // Waits until every job handed over so far has ended (their answers are
  // still to come from the event loop).
  void wait_until_idle();

 private:
  // Each lane waits on a condition of its own, so that a job handed to
  // one lane wakes that lane's thread only, not every idle lane.
  struct lane {
    std::deque<std::function<void()>> jobs;
    std::size_t unfinished = 0;
    std::condition_variable work;
    std::thread thread;
  };
  void run(lane& l);

  mutable std::mutex mutex_;
  std::condition_variable idle_;
  bool stopping_ = false;
  std::vector<std::unique_ptr<lane>> lanes_;
  QObject* context_ = nullptr;  // lives in the making thread: the answers are its events
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
