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
#include "core/tests/waiting_child.h"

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

// The kernel's processor lists are read as it writes them, and anything
// else reads as no list; a process counts as kept alone on a processor only
// where it is a program's process (with memory of its own) allowed on that
// one processor, not a thread the system keeps on each processor.
TEST(ProcessorPlacement, ProcessesKeptAloneOnAProcessorAreToldApart) {
  const struct {
    const char* list;
    std::vector<int> expected;
  } lists[] = {
      {"0-3,8,10-11", {0, 1, 2, 3, 8, 10, 11}},
      {"5", {5}},
      {"0-14\n", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
      {"3,1,3", {1, 3}},
      {"", {}},
      {"3-1", {}},
      {"1,", {}},
      {"1,,2", {}},
      {"-2", {}},
      {"a", {}},
      {"1 2", {}},
      {"99999999999", {}},
      {"0-99999", {}},
  };
  for (const auto& l : lists) EXPECT_EQ(processors_of_list(l.list), l.expected) << '"' << l.list << '"';

  const std::string program = "Name:\tstation\nVmSize:\t  123456 kB\nCpus_allowed:\t0080\nCpus_allowed_list:\t7\n";
  EXPECT_EQ(processor_kept_alone(program), 7);
  EXPECT_EQ(processor_kept_alone("Name:\tkworker/7:1\nCpus_allowed_list:\t7\n"), -1);  // a thread of the system
  EXPECT_EQ(processor_kept_alone("Name:\tstation\nVmSize:\t1 kB\nCpus_allowed_list:\t0-14\n"), -1);
  EXPECT_EQ(processor_kept_alone("Name:\tstation\nVmSize:\t1 kB\nCpus_allowed_list:\t3,5\n"), -1);
  EXPECT_EQ(processor_kept_alone("Name:\tstation\nVmSize:\t1 kB\n"), -1);
  EXPECT_EQ(processor_kept_alone(""), -1);
}

// Workers are placed apart from the processors other programs keep their
// workers on while enough remain: two stations of four engines each never
// share a processor, whatever their process ids; with too few left, the
// placement is the one without them.
TEST(ProcessorPlacement, WorkersAreKeptApartFromTheWorkersOfOtherPrograms) {
  std::vector<int> fifteen;
  for (int i = 0; i < 15; ++i) fifteen.push_back(i);
  // Without the placement apart, two such stations share processors for
  // about every other difference of their offsets.
  std::size_t shared = 0;
  for (std::size_t a = 0; a < 15; ++a)
    for (std::size_t b = 0; b < 15; ++b) {
      const auto first = processors_for_workers(fifteen, 4, a);
      const auto alone = processors_for_workers(fifteen, 4, b);
      const auto second = processors_for_workers_apart_from(fifteen, first, 4, b);
      ASSERT_EQ(second.size(), 4u);
      for (const int p : second) ASSERT_EQ(std::find(first.begin(), first.end(), p), first.end()) << a << " " << b;
      for (const int p : alone) shared += std::find(first.begin(), first.end(), p) != first.end() ? 1 : 0;
    }
  EXPECT_GT(shared, 0u);
  // Taken processors outside the allowed ones change nothing.
  EXPECT_EQ(processors_for_workers_apart_from(fifteen, {20, 31}, 4, 0), processors_for_workers(fifteen, 4, 0));
  EXPECT_EQ(processors_for_workers_apart_from(fifteen, {3, 6}, 4, 0), (std::vector<int>{2, 7, 9, 12}));
  // Too few left apart from them: the placement without them.
  const std::vector<int> five{0, 1, 2, 3, 4};
  EXPECT_EQ(processors_for_workers_apart_from(five, {1, 2}, 2, 0), processors_for_workers(five, 2, 0));
  EXPECT_TRUE(processors_for_workers_apart_from({0, 1}, {}, 1, 0).empty());
}

// A process of another program kept on a processor is seen there: a child
// keeps itself on each processor in turn.
TEST(ProcessorPlacement, AnotherProcessKeptOnAProcessorIsSeenThere) {
  for (const int processor : processors_of_this_process()) {
    SCOPED_TRACE(processor);
    const waiting_child kept([processor] {
      cpu_set_t set;
      CPU_ZERO(&set);
      CPU_SET(processor, &set);
      return ::sched_setaffinity(0, sizeof set, &set) == 0;
    });
    ASSERT_TRUE(kept.ready());
    const auto taken = processors_kept_by_other_processes();
    EXPECT_NE(std::find(taken.begin(), taken.end(), processor), taken.end());
    EXPECT_TRUE(std::is_sorted(taken.begin(), taken.end()));
  }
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
