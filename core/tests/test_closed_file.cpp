#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/closed_file.h"
#include "core/folders.h"

namespace fs = std::filesystem;

namespace {

// A writer in its own process. It opens the file with the given flags,
// writes a first piece, tells the test it is ready, and holds the file open
// until the test lets it go; with `keep_appending` it opens, appends and
// closes again every few milliseconds instead, as a logger might.
class writer_process {
 public:
  writer_process(const std::string& path, int flags, bool keep_appending = false) {
    int ready[2], go[2];
    if (::pipe(ready) != 0 || ::pipe(go) != 0) std::abort();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(go[1]);
      if (keep_appending) {
        ::fcntl(go[0], F_SETFL, O_NONBLOCK);
        bool told = false;
        char c;
        for (int i = 0;; ++i) {
          const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
          if (fd < 0) ::_exit(2);
          if (::write(fd, "line\n", 5) != 5) ::_exit(3);
          ::close(fd);
          if (!told) {
            told = ::write(ready[1], "r", 1) == 1;
          }
          if (::read(go[0], &c, 1) >= 0) ::_exit(0);  // the test closed its end
          ::usleep(10000);
        }
      }
      const int fd = ::open(path.c_str(), flags, 0644);
      if (fd < 0) ::_exit(2);
      if ((flags & O_ACCMODE) != O_RDONLY && ::write(fd, "first", 5) != 5) ::_exit(3);
      if (::write(ready[1], "r", 1) != 1) ::_exit(4);
      char c;
      (void)::read(go[0], &c, 1);  // returns when the test closes its end
      ::close(fd);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(go[0]);
    go_ = go[1];
    char c;
    ready_ = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
  }
  bool ready() const { return ready_; }
  // Lets the writer close the file and end; returns its exit status.
  int finish() {
    if (go_ >= 0) {
      ::close(go_);
      go_ = -1;
    }
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ~writer_process() {
    if (pid_ > 0) finish();
  }

 private:
  pid_t pid_ = -1;
  int go_ = -1;
  bool ready_ = false;
};

class ClosedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/closed_file_XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    dir_ = templ;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string dir_;
};

TEST_F(ClosedFileTest, MissingFileAndFolderAreNotClosed) {
  EXPECT_FALSE(file_is_closed(dir_ + "/missing"));
  EXPECT_FALSE(file_is_closed(dir_));
}

TEST_F(ClosedFileTest, FileHeldOpenForWritingByAnotherProcessIsNotClosed) {
  const std::string file = dir_ + "/scan.csv";
  for (const int flags : {O_WRONLY | O_CREAT, O_RDWR | O_CREAT}) {
    writer_process writer(file, flags);
    ASSERT_TRUE(writer.ready());
    EXPECT_TRUE(file_is_open_for_writing(file));
    // Size and time do not change while the writer waits: only the process
    // scan can tell that the file is still open.
    EXPECT_FALSE(file_is_closed(file));
    EXPECT_EQ(writer.finish(), 0);
    EXPECT_FALSE(file_is_open_for_writing(file));
    EXPECT_TRUE(file_is_closed(file));
    fs::remove(file);
  }
}

TEST_F(ClosedFileTest, RenamedWhileOpenIsStillSeen) {
  const std::string file = dir_ + "/a.tmp";
  writer_process writer(file, O_WRONLY | O_CREAT);
  ASSERT_TRUE(writer.ready());
  fs::rename(file, dir_ + "/a.std");
  EXPECT_FALSE(file_is_closed(dir_ + "/a.std"));
  EXPECT_EQ(writer.finish(), 0);
  EXPECT_TRUE(file_is_closed(dir_ + "/a.std"));
}

TEST_F(ClosedFileTest, ReadersDoNotCount) {
  const std::string file = dir_ + "/r.std";
  std::ofstream(file) << "data";
  writer_process reader(file, O_RDONLY);
  ASSERT_TRUE(reader.ready());
  EXPECT_FALSE(file_is_open_for_writing(file));
  EXPECT_TRUE(file_is_closed(file));
  EXPECT_EQ(reader.finish(), 0);
}

TEST_F(ClosedFileTest, FileThatKeepsGrowingIsNotClosedEvenBetweenOpens) {
  const std::string file = dir_ + "/log.txt";
  writer_process logger(file, 0, /*keep_appending=*/true);
  ASSERT_TRUE(logger.ready());
  EXPECT_FALSE(file_is_closed(file, 200));
  EXPECT_EQ(logger.finish(), 0);
  EXPECT_TRUE(file_is_closed(file));
}

TEST_F(ClosedFileTest, OwnOpenWriterCountsAndListingKeepsOnlyClosedFiles) {
  std::ofstream(dir_ + "/done.std") << "x";
  std::ofstream busy(dir_ + "/busy.std");
  busy << "partial" << std::flush;
  std::vector<std::string> list;
  get_filenames_of_closed_files_only(dir_, "*.std", list);
  EXPECT_EQ(list, std::vector<std::string>{"done.std"});
  busy.close();
  get_filenames_of_closed_files_only(dir_, "*.std", list);
  EXPECT_EQ(list, (std::vector<std::string>{"busy.std", "done.std"}));
}

TEST_F(ClosedFileTest, TakerCountsOnlyTheRegularFileItSawUnchanged) {
  const std::string kept = dir_ + "/kept.std", link = dir_ + "/link.std", replaced = dir_ + "/replaced.std",
                    grown = dir_ + "/grown.std", gone = dir_ + "/gone.std";
  for (const auto& f : {kept, replaced, grown, gone}) std::ofstream(f) << "first";
  fs::create_symlink(kept, link);
  const std::vector<std::string> names{kept, link, replaced, grown, gone};
  std::vector<file_entry> seen;
  for (const auto& n : names) seen.push_back(lstat_entry(n));
  EXPECT_FALSE(seen[1].regular);  // the link itself, not the file it leads to

  // After it was seen: another file takes one name, one file grows, one goes.
  std::ofstream(dir_ + "/other") << "other";
  fs::rename(dir_ + "/other", replaced);
  std::ofstream(grown, std::ios::app) << "more";
  fs::remove(gone);

  // The plain test follows the link and knows nothing of what was seen.
  EXPECT_EQ(files_are_closed(names, 10), (std::vector<bool>{true, true, true, true, false}));
  EXPECT_EQ(files_are_closed_as_seen(names, seen, 10), (std::vector<bool>{true, false, false, false, false}));
}

TEST_F(ClosedFileTest, ACopyCountsByItsSizeAndTime) {
  const std::string file = dir_ + "/a.std", copy = dir_ + "/copy.std", other = dir_ + "/other.std";
  std::ofstream(file) << "data";
  fs::copy_file(file, copy);
  fs::last_write_time(copy, fs::last_write_time(file));
  std::ofstream(other) << "data";
  fs::last_write_time(other, fs::last_write_time(file) - std::chrono::seconds(5));
  const file_entry seen = lstat_entry(file);
  EXPECT_TRUE(same_file_or_copy(seen, lstat_entry(file)));
  // The same device (a copy across a bind mount): a copy that kept size
  // and time is the file, one of another time is not; only the file itself
  // is the same entry.
  EXPECT_TRUE(same_file_or_copy(seen, lstat_entry(copy)));
  EXPECT_FALSE(same_file_or_copy(seen, lstat_entry(other)));
  EXPECT_FALSE(same_file_entry(seen, lstat_entry(copy)));
  // The file itself changed is not the file seen, whatever its time.
  std::ofstream(file, std::ios::app) << "more";
  fs::last_write_time(file, fs::last_write_time(copy));
  EXPECT_FALSE(same_file_or_copy(seen, lstat_entry(file)));
  // As seen on another device (another file system).
  file_entry elsewhere = lstat_entry(copy);
  elsewhere.dev = seen.dev + 1;
  EXPECT_TRUE(same_file_or_copy(seen, elsewhere));
  EXPECT_FALSE(same_file_entry(seen, elsewhere));
  elsewhere.size += 1;
  EXPECT_FALSE(same_file_or_copy(seen, elsewhere));
}

}  // namespace
