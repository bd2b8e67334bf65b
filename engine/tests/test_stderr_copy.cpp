// The writer behind the engine's copy of its message board on standard
// error: a reader that does not read costs lines, never the writer's time,
// and the place where lines were lost is told once.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/stderr_copy.h"

namespace {

// Everything the pipe gives until its writers have gone (bounded by a
// guard so that a fault fails the test instead of hanging it).
std::string read_to_end(int fd) {
  std::string all;
  char chunk[65536];
  for (int idle = 0; idle < 600;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) {
      ++idle;
      continue;
    }
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    all.append(chunk, static_cast<std::size_t>(n));
  }
  return all;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    out.push_back(text.substr(start, nl - start));
  return out;
}

}  // namespace

TEST(nonblocking_line_writer, a_reader_that_does_not_read_loses_lines_not_the_writer) {
  int p[2];
  ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
  std::size_t accepted = 0, dropped = 0;
  std::string all;
  std::thread reader;
  {
    nonblocking_line_writer w(p[1], 256 * 1024);
    ::close(p[1]);  // the writer keeps a descriptor of its own
    // 2 MB at least: far beyond what the pipe and the buffer hold while
    // nobody reads. The flood ends on a dropped line: a writer thread that
    // took its buffer late in the flood may have let its last lines in.
    const std::string line(1000, 'a');
    std::size_t offered = 0;
    for (bool last_taken = true; (offered < 2000 || last_taken) && offered < 100000; ++offered) {
      last_taken = w.write_line(line);
      accepted += last_taken ? 1 : 0;
    }
    EXPECT_GT(w.dropped(), 0u);
    EXPECT_EQ(accepted + w.dropped(), offered);
    EXPECT_GT(accepted, 0u);

    // The reader comes back: the next line gets through after the notice.
    reader = std::thread([&] { all = read_to_end(p[0]); });
    bool later = false;
    for (int i = 0; i < 10000 && !later; ++i) {
      later = w.write_line("later");
      if (!later) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(later);
    dropped = w.dropped();
    EXPECT_TRUE(w.flush_for(std::chrono::seconds(30)));
  }
  // The writer has ended and closed its end of the pipe: the reader has all.
  reader.join();
  // The accepted lines in order, the notices (one for each run of dropped
  // lines: a writer thread that took its buffer just after the first drop
  // makes two runs of one flood) with every drop counted, and "later" last,
  // right after a notice.
  const std::vector<std::string> lines = lines_of(all);
  ASSERT_GE(lines.size(), 2u);
  std::size_t a_lines = 0, notices = 0, told = 0;
  const std::string prefix = "(", suffix = " of the message board dropped here: standard error was not read)";
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i] == std::string(1000, 'a')) {
      ++a_lines;
      continue;
    }
    ASSERT_EQ(lines[i].rfind(prefix, 0), 0u) << lines[i];
    ASSERT_GT(lines[i].size(), suffix.size());
    ASSERT_EQ(lines[i].compare(lines[i].size() - suffix.size(), suffix.size(), suffix), 0) << lines[i];
    told += std::stoul(lines[i].substr(1));
    ++notices;
  }
  EXPECT_EQ(a_lines, accepted);
  EXPECT_EQ(told, dropped);
  EXPECT_GE(notices, 1u);
  EXPECT_LE(notices, 2u);
  EXPECT_EQ(lines.back(), "later");
  EXPECT_NE(lines[lines.size() - 2], std::string(1000, 'a'));
  ::close(p[0]);
}
