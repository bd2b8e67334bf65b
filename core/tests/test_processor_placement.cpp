#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/processor_placement.h"
#include "core/tests/thread_status.h"

namespace {

// Workers spread evenly over the allowed processors, turned by the offset,
// never two on one processor; none where fewer than two would stay free.
TEST(ProcessorPlacement, WorkersAreSpreadOverTheAllowedProcessorsWithTwoLeftOver) {
  std::vector<int> fifteen;
  for (int i = 0; i < 15; ++i) fifteen.push_back(i);
  const struct {
    std::vector<int> allowed;
    std::size_t workers, offset;
    std::vector<int> expected;
  } cases[] = {
      {fifteen, 4, 0, {3, 6, 9, 12}},
      {fifteen, 1, 0, {7}},
      {fifteen, 4, 14, {2, 5, 8, 11}},  // turned, across the end
      {fifteen, 13, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
      {fifteen, 14, 0, {}},  // one processor left over only
      {fifteen, 0, 0, {}},
      {{2, 5, 7, 9, 11}, 2, 0, {5, 9}},   // only allowed ones
      {{0, 1}, 1, 5, {}},                  // two processors: none of its own
      {{}, 1, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.workers << " workers on " << c.allowed.size() << ", offset " << c.offset);
    const auto chosen = processors_for_workers(c.allowed, c.workers, c.offset);
    EXPECT_EQ(chosen, c.expected);
    EXPECT_EQ(std::set<int>(chosen.begin(), chosen.end()).size(), chosen.size());
  }
  // Every offset, many sizes: distinct and allowed.
  for (std::size_t m = 3; m <= 40; ++m)
    for (std::size_t n = 1; n + 2 <= m; ++n)
      for (std::size_t offset = 0; offset < m; ++offset) {
        std::vector<int> allowed;
        for (std::size_t i = 0; i < m; ++i) allowed.push_back(static_cast<int>(3 * i + 1));
        const auto chosen = processors_for_workers(allowed, n, offset);
        ASSERT_EQ(chosen.size(), n);
        ASSERT_EQ(std::set<int>(chosen.begin(), chosen.end()).size(), n) << m << " " << n << " " << offset;
        for (const int p : chosen) ASSERT_EQ(p % 3, 1);
      }
}

// Every thread of a process is kept on the processor, and a thread it
// starts afterwards too; an ended process is refused.
TEST(ProcessorPlacement, EveryThreadOfTheProcessAndItsLaterThreadsStayOnTheProcessor) {
  const auto allowed = processors_of_this_process();
  ASSERT_FALSE(allowed.empty());
  const int processor = allowed.back();
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A thread from the start, and one more once the parent says so.
    std::thread first([] { ::pause(); });
    char c = 0;
    if (::read(go[0], &c, 1) == 1) std::thread([] { ::pause(); }).detach();
    ::pause();
    ::_exit(0);
  }
  ::close(go[0]);
  // Both first threads exist before the placement.
  for (int i = 0; i < 200 && processor_lists_of_threads(child).size() < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(processor_lists_of_threads(child).size(), 2u);
  EXPECT_TRUE(keep_process_on(child, processor));
  ASSERT_EQ(::write(go[1], "x", 1), 1);
  for (int i = 0; i < 200 && processor_lists_of_threads(child).size() < 3; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(processor_lists_of_threads(child), std::vector<std::string>(3, std::to_string(processor)));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(go[1]);
  EXPECT_FALSE(keep_process_on(child, processor));
  EXPECT_FALSE(keep_process_on(0, processor));
  EXPECT_FALSE(keep_process_on(::getpid(), -1));
}

// The device interrupts per processor are read from the numbered rows of
// the kernel's table; the processors that serve far more than their share
// (a disk's completions, all on one) are left out, a table spread evenly or
// with few interrupts leaves every processor, and a table that cannot be
// read counts nothing.
TEST(ProcessorPlacement, ProcessorsServingTheDevicesAreLeftOutOfTheWorkersChoice) {
  const std::string this_machine =
      "            CPU0       CPU1       CPU2       CPU3\n"
      "  24:          0          0          0          0  PCI-MSIX-0000:00:01.0    0-edge      virtio0-config\n"
      "  31:          0       1749          0          0  PCI-MSIX-0000:00:01.0    3-edge      virtio0-input.1\n"
      "  36:          0          0          0   13983272  PCI-MSIX-0000:00:02.0    1-edge      virtio1-req.0\n"
      " NMI:          0          0          0          0   Non-maskable interrupts\n"
      " LOC:   99999999   99999999   99999999   99999999   Local timer interrupts\n"
      " ERR:          0\n";
  const auto counts = device_interrupts_per_processor(this_machine);
  EXPECT_EQ(counts, (std::vector<std::pair<int, std::uint64_t>>{{0, 0}, {1, 1749}, {2, 0}, {3, 13983272}}));
  EXPECT_EQ(processors_apart_from_devices({0, 1, 2, 3}, counts), (std::vector<int>{0, 1, 2}));
  // Only the allowed ones count toward the mean, and are returned.
  EXPECT_EQ(processors_apart_from_devices({1, 3}, counts), (std::vector<int>{1}));
  const std::string spread =
      "   CPU0   CPU1   CPU2\n"
      " 40: 5000 6000 4000 IR-PCI-MSI nvme0q1\n";
  EXPECT_EQ(processors_apart_from_devices({0, 1, 2}, device_interrupts_per_processor(spread)),
            (std::vector<int>{0, 1, 2}));
  const std::string few = "   CPU0   CPU1   CPU2\n 40: 0 0 900 edge\n";
  EXPECT_EQ(processors_apart_from_devices({0, 1, 2}, device_interrupts_per_processor(few)),
            (std::vector<int>{0, 1, 2}));
  for (const std::string bad : {"", "garbage\n 1: 2 3\n", "CPU0 CPUx\n 1: 5 6\n",
                                "CPU0 CPU1\n 1: 99999999999999999999999 1\n"}) {
    SCOPED_TRACE(bad);
    const auto none = device_interrupts_per_processor(bad);
    for (const auto& [processor, count] : none) EXPECT_LE(count, 1u);
    EXPECT_EQ(processors_apart_from_devices({0, 1}, none), (std::vector<int>{0, 1}));
  }
  // The machine's own table: every processor of this process, or fewer.
  const auto allowed = processors_of_this_process(), quiet = processors_for_compute();
  EXPECT_LE(quiet.size(), allowed.size());
  for (const int p : quiet) EXPECT_NE(std::find(allowed.begin(), allowed.end(), p), allowed.end());
}

}  // namespace
