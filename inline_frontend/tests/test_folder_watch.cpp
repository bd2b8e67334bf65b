// The watch of a folder tells the names that changed there, not the names
// that only wait, and asks for a whole look where it cannot tell.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "inline_frontend/folder_watch.h"

namespace {

namespace fs = std::filesystem;

class FolderWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("folder_watch_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "new");
    fs::create_directories(root / "elsewhere");
  }
  void TearDown() override { fs::remove_all(root); }
  static void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  fs::path root;
};

TEST_F(FolderWatch, TellsWhatWasClosedMovedOrDeletedAndNothingOfTheBacklog) {
  for (int i = 0; i < 1000; ++i) write(root / "new" / ("waiting_" + std::to_string(i) + ".std"), "x");
  write(root / "new" / "deleted.std", "x");
  write(root / "new" / "moved_away.std", "x");
  write(root / "elsewhere" / "moved_in.std", "x");
  folder_watch watch((root / "new").string() + "/");
  std::set<std::string> names;
  EXPECT_TRUE(watch.changes(names));  // the first look is a whole one
  if (!watch.notified()) GTEST_SKIP() << "no notifications on this file system";
  names.clear();
  EXPECT_FALSE(watch.changes(names));
  EXPECT_TRUE(names.empty());

  write(root / "new" / "written.std", "x");
  fs::rename(root / "elsewhere" / "moved_in.std", root / "new" / "moved_in.std");
  fs::rename(root / "new" / "moved_away.std", root / "elsewhere" / "moved_away.std");
  fs::remove(root / "new" / "deleted.std");
  EXPECT_FALSE(watch.changes(names));
  EXPECT_EQ(names, (std::set<std::string>{"deleted.std", "moved_away.std", "moved_in.std", "written.std"}));

  // A file still open for writing is told when it appears, not while it is
  // written, and again when it is closed.
  names.clear();
  std::ofstream open_file(root / "new" / "still_open.std", std::ios::binary);
  EXPECT_FALSE(watch.changes(names));
  EXPECT_EQ(names, std::set<std::string>{"still_open.std"});
  names.clear();
  open_file << "half" << std::flush;
  EXPECT_FALSE(watch.changes(names));
  EXPECT_TRUE(names.empty());
  open_file << " and the rest";
  open_file.close();
  EXPECT_FALSE(watch.changes(names));
  EXPECT_EQ(names, std::set<std::string>{"still_open.std"});
}

// Entries that are never closed after writing nor moved in are told at the
// next look too: a hard link, a symbolic link, a FIFO.
TEST_F(FolderWatch, LinksAndFifosAreToldWhenTheyAppear) {
  write(root / "elsewhere" / "measured.std", "x");
  folder_watch watch((root / "new").string() + "/");
  std::set<std::string> names;
  EXPECT_TRUE(watch.changes(names));
  if (!watch.notified()) GTEST_SKIP() << "no notifications on this file system";
  names.clear();
  fs::create_hard_link(root / "elsewhere" / "measured.std", root / "new" / "hard.std");
  fs::create_symlink(root / "elsewhere" / "measured.std", root / "new" / "symbolic.std");
  ASSERT_EQ(::mkfifo((root / "new" / "fifo.std").c_str(), 0600), 0);
  EXPECT_FALSE(watch.changes(names));
  EXPECT_EQ(names, (std::set<std::string>{"fifo.std", "hard.std", "symbolic.std"}));
}

TEST_F(FolderWatch, AFolderReplacedOrASafetyIntervalPassedAsksForAWholeLook) {
  folder_watch watch((root / "new").string() + "/");
  std::set<std::string> names;
  EXPECT_TRUE(watch.changes(names));
  if (!watch.notified()) GTEST_SKIP() << "no notifications on this file system";
  // The folder is moved away and another made in its place: what the watch
  // followed is no longer the folder of that name.
  fs::rename(root / "new", root / "old");
  fs::create_directories(root / "new");
  write(root / "new" / "unseen.std", "x");
  EXPECT_TRUE(watch.changes(names));
  // The watch now follows the new folder.
  names.clear();
  write(root / "new" / "seen.std", "x");
  EXPECT_FALSE(watch.changes(names));
  EXPECT_EQ(names, std::set<std::string>{"seen.std"});

  folder_watch impatient((root / "new").string() + "/", std::chrono::seconds(0));
  EXPECT_TRUE(impatient.changes(names));
  EXPECT_TRUE(impatient.changes(names));
}

}  // namespace
