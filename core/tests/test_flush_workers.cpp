#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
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

}  // namespace
