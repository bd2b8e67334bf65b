#include "inline_frontend/work_lanes.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "core/tests/thread_status.h"

namespace {

class WorkLanes : public ::testing::Test {
 protected:
  void SetUp() override { app_ = std::make_unique<QCoreApplication>(argc_, argv_); }
  void TearDown() override { app_.reset(); }
  int argc_ = 1;
  char name_[16] = "test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QCoreApplication> app_;
};

// Jobs run one after the other in their lane's order, and every job's
// answer comes on the making thread.
TEST_F(WorkLanes, JobsOfALaneRunInOrderAndAnswerOnTheMakingThread) {
  std::map<std::size_t, std::string> order;
  std::mutex order_mutex;
  int answers = 0;
  bool answers_on_making_thread = true;
  const auto making = std::this_thread::get_id();
  {
    work_lanes lanes(3);
    for (int i = 0; i < 30; ++i) {
      const std::size_t lane = static_cast<std::size_t>(i) % 3;
      lanes.post(
          lane,
          [&, lane, i] {
            std::lock_guard<std::mutex> lock(order_mutex);
            order[lane] += std::to_string(i) + " ";
          },
          [&] {
            ++answers;
            answers_on_making_thread = answers_on_making_thread && std::this_thread::get_id() == making;
          });
    }
    lanes.wait_until_idle();
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(order[0], "0 3 6 9 12 15 18 21 24 27 ");
  EXPECT_EQ(order[1], "1 4 7 10 13 16 19 22 25 28 ");
  EXPECT_EQ(order[2], "2 5 8 11 14 17 20 23 26 29 ");
  EXPECT_EQ(answers, 30);
  EXPECT_TRUE(answers_on_making_thread);
}

// A job handed to one lane wakes that lane's thread only: the idle lanes
// sleep on, however many jobs the busy one is given.
TEST_F(WorkLanes, AJobWakesOnlyTheThreadOfItsLane) {
  const auto before = waits_of_threads(::getpid());
  work_lanes lanes(4);
  std::set<pid_t> lane_threads;
  for (const auto& [tid, waits] : waits_of_threads(::getpid()))
    if (!before.count(tid)) lane_threads.insert(tid);
  ASSERT_EQ(lane_threads.size(), 4u);

  // Every lane once, so that each thread is asleep in its wait.
  for (std::size_t lane = 0; lane < 4; ++lane) lanes.post(lane, [] {}, [] {});
  lanes.wait_until_idle();

  std::atomic<pid_t> runner{0};
  const auto waited_before = waits_of_threads(::getpid());
  const int jobs = 200;
  for (int i = 0; i < jobs; ++i) {
    lanes.post(0, [&] { runner = static_cast<pid_t>(::syscall(SYS_gettid)); }, [] {});
    lanes.wait_until_idle();
  }
  ASSERT_TRUE(lane_threads.count(runner.load()));
  const auto waited_after = waits_of_threads(::getpid());
  for (const pid_t tid : lane_threads) {
    if (tid == runner.load()) continue;
    EXPECT_LE(waited_after.at(tid) - waited_before.at(tid), 5u)
        << "an idle lane's thread " << tid << " was woken for another lane's jobs";
  }
}

}  // namespace
