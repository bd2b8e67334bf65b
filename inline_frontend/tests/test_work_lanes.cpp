#include "inline_frontend/work_lanes.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <memory>
#include <set>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::set<long> threads_of_this_process() {
  std::set<long> tids;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc/self/task", ec)) tids.insert(std::stol(e.path().filename()));
  return tids;
}

// How often the thread went to sleep of its own accord (waited), by the
// kernel's count.
std::uint64_t times_waited(long tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/status");
  std::string key;
  while (in >> key) {
    if (key == "voluntary_ctxt_switches:") {
      std::uint64_t n = 0;
      in >> n;
      return n;
    }
    in.ignore(1 << 12, '\n');
  }
  return 0;
}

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
  const std::set<long> before = threads_of_this_process();
  work_lanes lanes(4);
  std::set<long> lane_threads;
  for (const long tid : threads_of_this_process())
    if (!before.count(tid)) lane_threads.insert(tid);
  ASSERT_EQ(lane_threads.size(), 4u);

  // Every lane once, so that each thread is asleep in its wait.
  for (std::size_t lane = 0; lane < 4; ++lane) lanes.post(lane, [] {}, [] {});
  lanes.wait_until_idle();

  std::atomic<long> runner{0};
  std::map<long, std::uint64_t> waited_before;
  for (const long tid : lane_threads) waited_before[tid] = times_waited(tid);
  const int jobs = 200;
  for (int i = 0; i < jobs; ++i) {
    lanes.post(0, [&] { runner = static_cast<long>(::syscall(SYS_gettid)); }, [] {});
    lanes.wait_until_idle();
  }
  ASSERT_TRUE(lane_threads.count(runner.load()));
  for (const long tid : lane_threads) {
    if (tid == runner.load()) continue;
    EXPECT_LE(times_waited(tid) - waited_before[tid], 5u)
        << "an idle lane's thread " << tid << " was woken for another lane's jobs";
  }
}

}  // namespace
