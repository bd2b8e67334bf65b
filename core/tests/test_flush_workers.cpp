#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/flush_workers.h"
#include "core/tests/test_folder.h"

namespace fs = std::filesystem;

namespace {

class FlushWorkers : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = make_test_folder("flush_workers"); }
  void TearDown() override {
    for (const int fd : open_) ::close(fd);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  int open_file(const std::string& name) {
    std::ofstream((dir_ / name).string()) << name;
    const int fd = ::open((dir_ / name).c_str(), O_RDONLY | O_CLOEXEC);
    open_.push_back(fd);
    return fd;
  }
  int open_folder() {
    const int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    open_.push_back(fd);
    return fd;
  }
  // An open descriptor that cannot be flushed (a pipe: EINVAL). A closed
  // descriptor's number would not do: any thread of the program may open a
  // file under it meanwhile (the C library does when a thread first
  // allocates memory).
  int unflushable() {
    int ends[2];
    if (::pipe(ends) != 0) return -1;
    open_.push_back(ends[0]);
    open_.push_back(ends[1]);
    return ends[0];
  }
  fs::path dir_;
  std::vector<int> open_;
};

// Every descriptor's outcome stands at its own place, however many workers
// there are (none: the asking thread flushes all).
TEST_F(FlushWorkers, EachOutcomeStandsAtItsDescriptorsPlace) {
  const int a = open_file("a"), b = open_file("b"), folder = open_folder();
  const std::vector<int> fds{a, -1, folder, unflushable(), b};
  const std::vector<int> expected{0, EBADF, 0, EINVAL, 0};
  for (const std::size_t threads : {0u, 1u, 4u, 16u}) {
    SCOPED_TRACE(threads);
    flush_workers workers(threads);
    EXPECT_EQ(workers.flush_all(fds), expected);
    EXPECT_EQ(workers.flush_all({}), std::vector<int>{});
    EXPECT_EQ(workers.flush_all({a}), std::vector<int>{0});
  }
}

// Several threads asking at once, more descriptors than workers: each gets
// the outcomes of its own request, and the workers end when they go.
TEST_F(FlushWorkers, ThreadsAskingAtOnceGetTheirOwnOutcomes) {
  std::vector<int> good;
  for (int i = 0; i < 6; ++i) good.push_back(open_file("f" + std::to_string(i)));
  const int bad = unflushable();
  flush_workers workers(3);
  std::vector<int> wrong(8, 0);
  std::vector<std::thread> askers;
  for (int t = 0; t < 8; ++t)
    askers.emplace_back([&, t] {
      for (int round = 0; round < 40; ++round) {
        // The bad descriptor at a place of this thread and round.
        std::vector<int> fds = good;
        const std::size_t at = static_cast<std::size_t>(t + round) % (fds.size() + 1);
        fds.insert(fds.begin() + static_cast<std::ptrdiff_t>(at), bad);
        std::vector<int> expected(fds.size(), 0);
        expected[at] = EINVAL;
        if (workers.flush_all(fds) != expected) ++wrong[static_cast<std::size_t>(t)];
      }
    });
  for (auto& t : askers) t.join();
  EXPECT_EQ(wrong, std::vector<int>(8, 0));
}

// Flushes of one file asked for while one is under way wait for it and are
// then served together by one flush that begins after they asked: never by
// the one that was under way (it may have begun before their changes), and
// not by one flush each.
TEST_F(FlushWorkers, FlushesOfOneFileAskedForMeanwhileAreMadeTogetherAfterTheOneUnderWay) {
  const int folder = open_folder();
  std::mutex m;
  std::condition_variable cv;
  bool first_may_end = false;
  std::atomic<int> clock{0};
  struct flush_made {
    int began, ended;
  };
  std::vector<flush_made> made;
  auto flush = [&](int fd) {
    const int began = ++clock;
    std::unique_lock<std::mutex> lock(m);
    if (made.empty() && !first_may_end) {
      made.push_back({began, 0});  // the first one, held until the others have asked
      cv.notify_all();
      cv.wait(lock, [&] { return first_may_end; });
      made.front().ended = ++clock;
    } else {
      made.push_back({began, ++clock});
    }
    return ::fsync(fd) == 0 ? 0 : errno;
  };
  flush_workers workers(2, flush);
  struct ask {
    int asked = 0, answered = 0;
    std::vector<int> result;
  };
  std::vector<ask> asks(4);
  auto asker = [&](ask& a) {
    a.asked = ++clock;
    a.result = workers.flush_all({folder});
    a.answered = ++clock;
  };
  std::thread first(asker, std::ref(asks[0]));
  {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return !made.empty(); });
  }
  std::vector<std::thread> others;
  for (std::size_t i = 1; i < asks.size(); ++i) others.emplace_back(asker, std::ref(asks[i]));
  while (std::any_of(asks.begin() + 1, asks.end(), [&](const ask& a) { return a.asked == 0; }))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  {
    std::lock_guard<std::mutex> lock(m);
    first_may_end = true;
  }
  cv.notify_all();
  first.join();
  for (auto& t : others) t.join();

  for (std::size_t i = 0; i < asks.size(); ++i) {
    SCOPED_TRACE(i);
    const ask& a = asks[i];
    EXPECT_EQ(a.result, std::vector<int>{0});
    // A flush that began after the ask ended before the answer.
    EXPECT_TRUE(std::any_of(made.begin(), made.end(),
                            [&](const flush_made& f) { return f.began > a.asked && f.ended < a.answered; }));
  }
  // The three that asked meanwhile did not flush one after the other.
  EXPECT_GE(made.size(), 2u);
  EXPECT_LT(made.size(), 4u);
}

// Where flushes wait for a disk the jobs of a request run side by side;
// where they do not (a file system in memory), the asking thread runs them
// all itself and no worker is woken. The flushes' time decides it, each
// time anew: a disk that becomes slow gets the workers back.
TEST_F(FlushWorkers, JobsRunSideBySideOnlyWhereTheFlushesWaitForADisk) {
  std::atomic<int> flush_us{0};
  flush_workers workers(3, [&](int) {
    if (const int us = flush_us.load(); us > 0) std::this_thread::sleep_for(std::chrono::microseconds(us));
    return 0;
  });
  std::vector<int> fds;
  for (int i = 0; i < 8; ++i) fds.push_back(open_file("f" + std::to_string(i)));
  // Four jobs of 20 ms each: the threads that ran them.
  auto threads_of_jobs = [&] {
    std::mutex m;
    std::set<std::thread::id> ran_on;
    std::vector<std::function<void(flush_workers&)>> jobs(4, [&](flush_workers&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      std::lock_guard<std::mutex> lock(m);
      ran_on.insert(std::this_thread::get_id());
    });
    workers.run_side_by_side(std::move(jobs));
    return ran_on;
  };
  // Before any flush nothing is known: as for a disk.
  EXPECT_TRUE(workers.fans_out());
  const struct {
    int flush_us;
    bool side_by_side;
  } phases[] = {{0, false}, {3000, true}, {0, false}};
  for (const auto& phase : phases) {
    SCOPED_TRACE(phase.flush_us);
    flush_us = phase.flush_us;
    for (int round = 0; round < 3; ++round) EXPECT_EQ(workers.flush_all(fds), std::vector<int>(fds.size(), 0));
    EXPECT_EQ(workers.fans_out(), phase.side_by_side);
    const auto ran_on = threads_of_jobs();
    if (phase.side_by_side) {
      EXPECT_GT(ran_on.size(), 1u);
    } else {
      EXPECT_EQ(ran_on, std::set<std::thread::id>{std::this_thread::get_id()});
    }
  }
  // No workers: the asking thread alone, whatever the flushes take.
  flush_workers none(0);
  EXPECT_FALSE(none.fans_out());
}

}  // namespace
