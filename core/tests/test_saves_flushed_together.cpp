#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/file_io.h"
#include "core/flush_workers.h"
#include "core/saves_flushed_together.h"
#include "core/tests/test_folder.h"

namespace fs = std::filesystem;

namespace {

// Each case runs with the flushes one after the other and side by side.
class SavesFlushedTogether : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    dir_ = make_test_folder("saves_together");
    fs::create_directories(dir_ / "a");
    fs::create_directories(dir_ / "b");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  flush_workers* workers() { return GetParam() ? &workers_ : nullptr; }
  void put(const std::string& name, const std::string& content) const {
    std::ofstream(path(name), std::ios::binary) << content;
  }
  std::string read(const std::string& name) const { return read_file_text(path(name)).value_or("<missing>"); }
  // Every entry below the test's folder, folders included, as relative paths.
  std::set<std::string> entries() const {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir_)) out.insert(fs::relative(e.path(), dir_).string());
    return out;
  }
  fs::path dir_;
  flush_workers workers_{3};
};

// Files of several folders, written and copied together, each named its
// own way: what bears a replaced name gets the new content and keeps its
// permissions, a name that is taken keeps its file, a dropped file and the
// files never named leave nothing behind.
TEST_P(SavesFlushedTogether, EachFileIsNamedItsOwnWayAndNothingElseStays) {
  put("a/replaced.txt", "old");
  fs::permissions(path("a/replaced.txt"), fs::perms::owner_read | fs::perms::owner_write);
  put("b/taken.txt", "first");
  put("source.dat", "measured");
  const timespec measured_at[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path("source.dat").c_str(), measured_at, 0), 0);

  std::string error;
  {
    saves_flushed_together saves(workers());
    const auto replaced = saves.write(path("a/replaced.txt"), "new");
    const auto fresh = saves.write(path("b/fresh.txt"), "fresh");
    const auto taken = saves.write(path("b/taken.txt"), "second");
    const auto dropped = saves.write(path("a/dropped.txt"), "never");
    const auto never_named = saves.write(path("a/never_named.txt"), "never");
    copy_options keep_times;
    keep_times.keep_times = true;
    const auto copied = saves.copy(path("source.dat"), path("b/copy.dat"), keep_times);
    saves.flush();
    EXPECT_TRUE(saves.replace(replaced, &error)) << error;
    EXPECT_EQ(saves.name_new(fresh, &error), new_file_outcome::saved) << error;
    EXPECT_EQ(saves.name_new(taken, &error), new_file_outcome::name_taken);
    saves.drop(dropped);
    EXPECT_TRUE(saves.replace(copied, &error)) << error;
    saves.flush_folders();
    EXPECT_FALSE(saves.replace(dropped, &error));  // gone
    (void)never_named;
  }
  EXPECT_EQ(read("a/replaced.txt"), "new");
  EXPECT_EQ(fs::status(path("a/replaced.txt")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(read("b/fresh.txt"), "fresh");
  EXPECT_EQ(read("b/taken.txt"), "first");
  EXPECT_EQ(read("b/copy.dat"), "measured");
  struct stat st{};
  ASSERT_EQ(::stat(path("b/copy.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(entries(), (std::set<std::string>{"a", "a/replaced.txt", "b", "b/copy.dat", "b/fresh.txt", "b/taken.txt",
                                              "source.dat"}));
}

// A file that cannot be saved is told when it is to be named, with why,
// and changes nothing; the others of the group are saved all the same.
TEST_P(SavesFlushedTogether, AFileThatCannotBeSavedFailsAloneWhenItIsNamed) {
  fs::create_directories(dir_ / "a/folder.txt");
  put("a/folder.txt/inside", "kept");
  put("plain", "a file, not a folder");
  std::string error;
  saves_flushed_together saves(workers());
  const auto over_a_folder = saves.write(path("a/folder.txt"), "new");
  const auto below_a_file = saves.write(path("plain/x.txt"), "x");
  const auto no_folder = saves.write(path("missing/x.txt"), "x");
  const auto no_source = saves.copy(path("missing.dat"), path("b/copy.dat"), {});
  const auto fine = saves.write(path("b/fine.txt"), "fine");
  saves.flush();
  struct case_ {
    saves_flushed_together::entry e;
    std::string said;
  };
  for (const case_& c : {case_{over_a_folder, "Could not replace " + path("a/folder.txt")},
                         case_{below_a_file, "plain"}, case_{no_folder, "missing"},
                         case_{no_source, path("missing.dat")}}) {
    SCOPED_TRACE(c.said);
    error.clear();
    EXPECT_FALSE(saves.replace(c.e, &error));
    EXPECT_NE(error.find(c.said), std::string::npos) << error;
  }
  EXPECT_TRUE(saves.replace(fine, &error)) << error;
  saves.flush_folders();
  EXPECT_EQ(read("a/folder.txt/inside"), "kept");
  EXPECT_EQ(read("b/fine.txt"), "fine");
  EXPECT_EQ(entries(), (std::set<std::string>{"a", "a/folder.txt", "a/folder.txt/inside", "b", "b/fine.txt", "plain"}));
}

// A file named before flush() was called is flushed on its own first: the
// content is complete under its name.
TEST_P(SavesFlushedTogether, NamingWithoutTheFlushFlushesThatFileFirst) {
  const std::string big(1 << 20, 'x');
  saves_flushed_together saves(workers());
  const auto e = saves.write(path("a/big.txt"), big);
  std::string error;
  ASSERT_TRUE(saves.replace(e, &error)) << error;
  saves.flush_folders();
  EXPECT_EQ(read("a/big.txt"), big);
  EXPECT_EQ(entries(), (std::set<std::string>{"a", "a/big.txt", "b"}));
}

// A writer stopped after its files were written and flushed but before any
// got its name leaves nothing behind: no file bears a name before it is
// complete, so there is no temporary file to clear away.
TEST_P(SavesFlushedTogether, AWriterStoppedBeforeTheNamesLeavesNoFileBehind) {
  put("a/kept.txt", "old");
  put("source.dat", "measured");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto* saves = new saves_flushed_together(workers());  // never destroyed: the writer is stopped
    saves->write(path("a/kept.txt"), "new");
    saves->write(path("b/fresh.txt"), "fresh");
    saves->copy(path("source.dat"), path("b/copy.dat"), {});
    saves->flush();
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(read("a/kept.txt"), "old");
  EXPECT_EQ(entries(), (std::set<std::string>{"a", "a/kept.txt", "b", "source.dat"}));
}

// The sizes of the files this process holds open in folder (unnamed ones
// included), by what /proc tells of its descriptors.
std::vector<long long> sizes_of_files_open_in(const fs::path& folder) {
  std::vector<long long> sizes;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc/self/fd", ec)) {
    std::error_code link_error;
    const std::string target = fs::read_symlink(e.path(), link_error).string();
    if (link_error || !target.starts_with(folder.string() + "/")) continue;
    struct stat st{};
    if (::stat(e.path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) sizes.push_back(st.st_size);
  }
  return sizes;
}

// Every file is made and filled before the first of them is flushed (so that
// the file system writes what they share once, with that flush, instead of
// once for each), and each is still flushed.
TEST_P(SavesFlushedTogether, EveryFileIsFilledBeforeTheFirstIsFlushed) {
  put("source.dat", std::string(3000, 'm'));
  std::vector<long long> open_at_first_flush;
  std::set<int> flushed;
  bool first = true;
  std::mutex seen;  // the workers flush side by side
  flush_workers counted(GetParam() ? 3 : 0, [&](int fd) {
    struct stat st{};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      std::lock_guard<std::mutex> lock(seen);
      if (first) open_at_first_flush = sizes_of_files_open_in(dir_);
      first = false;
      flushed.insert(fd);
    }
    return ::fsync(fd) == 0 ? 0 : errno;
  });
  saves_flushed_together saves(&counted);
  const std::vector<saves_flushed_together::entry> entries_written = {
      saves.write(path("a/one.txt"), std::string(1000, '1')), saves.write(path("a/two.txt"), std::string(2000, '2')),
      saves.write(path("b/three.txt"), std::string(4000, '3')),
      saves.copy(path("source.dat"), path("b/copy.dat"), {})};
  saves.flush();
  std::sort(open_at_first_flush.begin(), open_at_first_flush.end());
  EXPECT_EQ(open_at_first_flush, (std::vector<long long>{1000, 2000, 3000, 4000}));
  EXPECT_EQ(flushed.size(), entries_written.size());
  for (const auto e : entries_written) EXPECT_TRUE(saves.replace(e));
  saves.flush_folders();
  EXPECT_EQ(read("b/copy.dat"), std::string(3000, 'm'));
}

INSTANTIATE_TEST_SUITE_P(Flushes, SavesFlushedTogether, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("SideBySide") : std::string("OneAfterTheOther");
                         });

}  // namespace
