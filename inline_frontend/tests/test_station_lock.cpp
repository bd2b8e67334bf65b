// The lock that keeps a second station off an installation: a running
// holder (another process) keeps it, a holder that has gone leaves a stale
// lock that is taken over, and the holder's release removes the file.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/settings_pairs.h"
#include "core/tests/waiting_child.h"
#include "inline_frontend/station_lock.h"

namespace {

namespace fs = std::filesystem;

class StationLock : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("station_lock_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root);
    file = station_lock_file(root.string() + "/", 0);
  }
  void TearDown() override { fs::remove_all(root); }

  // The line of this process's stat file after the command name, split.
  static std::vector<std::string> own_stat_fields() {
    std::ifstream in("/proc/self/stat");
    std::string stat;
    std::getline(in, stat);
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::vector<std::string> fields;
    std::string f;
    while (rest >> f) fields.push_back(f);
    return fields;  // fields[0] is field 3 (the state)
  }

  fs::path root;
  std::string file;
};

TEST_F(StationLock, NamesTheLockPerInstanceNumber) {
  EXPECT_EQ(station_lock_file("/r/", 0), "/r/station.lock");
  EXPECT_EQ(station_lock_file("/r/", 2), "/r/station_2.lock");
}

TEST_F(StationLock, AFreeLockIsTakenAndReleasedWithItsFile) {
  station_lock lock;
  std::string error, taken_over;
  ASSERT_TRUE(lock.take(file, "/opt/station", &error, nullptr, &taken_over)) << error;
  EXPECT_TRUE(taken_over.empty());
  const auto holder = read_station_lock(file);
  ASSERT_TRUE(holder);
  EXPECT_EQ(holder->pid, ::getpid());
  // The start time is the kernel's (field 22 of the stat file), not the code's own idea.
  EXPECT_EQ(holder->start_time, own_stat_fields().at(22 - 3));
  EXPECT_EQ(holder->program, "/opt/station");
  EXPECT_TRUE(station_lock_holder_running(*holder));
  lock.release();
  EXPECT_FALSE(fs::exists(file));
}

// A second process holds the lock while it runs; killed (SIGKILL, no
// release), its lock is stale and taken over.
TEST_F(StationLock, ARunningHolderKeepsItAndAKilledOneLosesIt) {
  waiting_child holding([&] {
    static station_lock* lock = new station_lock;
    return lock->take(file, "holder", nullptr);
  });
  ASSERT_TRUE(holding.ready());
  const pid_t child = holding.pid();

  station_lock lock;
  std::string error;
  station_lock_holder holder;
  EXPECT_FALSE(lock.take(file, "second", &error, &holder));
  EXPECT_EQ(holder.pid, child);
  EXPECT_NE(error.find(std::to_string(child)), std::string::npos) << error;
  EXPECT_NE(error.find(file), std::string::npos) << error;
  EXPECT_FALSE(lock.held());

  holding.end();
  std::string taken_over;
  ASSERT_TRUE(lock.take(file, "second", &error, &holder, &taken_over)) << error;
  EXPECT_NE(taken_over.find(std::to_string(child)), std::string::npos) << taken_over;
  EXPECT_EQ(read_station_lock(file)->pid, ::getpid());
}

// Locks that no running station holds: no such process, this very process
// id under another start time (the id was reused) or from another boot, a
// zombie, and files that are no complete lock.
TEST_F(StationLock, StaleAndDamagedLocksAreTakenOver) {
  const pid_t ended = ::fork();
  ASSERT_GE(ended, 0);
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  const pid_t zombie = ::fork();
  ASSERT_GE(zombie, 0);
  if (zombie == 0) ::_exit(0);
  ::usleep(100000);  // not reaped: a zombie
  const auto mine = read_station_lock(file);  // none yet
  ASSERT_FALSE(mine);
  std::string boot;
  std::getline(std::ifstream("/proc/sys/kernel/random/boot_id"), boot);
  const std::string start = own_stat_fields().at(22 - 3);
  const std::string self = std::to_string(::getpid());
  struct case_ {
    const char* what;
    std::string text;
  };
  const std::vector<case_> cases{
      {"ended process", "Inline station lock\n" + std::to_string(ended) + "\n1\n" + boot + "\nold\n"},
      {"zombie", "Inline station lock\n" + std::to_string(zombie) + "\n1\n" + boot + "\nold\n"},
      {"reused id", "Inline station lock\n" + self + "\n" + start + "1\n" + boot + "\nold\n"},
      {"other boot", "Inline station lock\n" + self + "\n" + start + "\nnot-this-boot\nold\n"},
      {"empty", ""},
      {"cut short", "Inline station lock\n" + self + "\n"},
      {"garbage", std::string(300, '\x01') + "\n-5\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
    station_lock lock;
    std::string error, taken_over;
    ASSERT_TRUE(lock.take(file, "new", &error, nullptr, &taken_over)) << error;
    EXPECT_FALSE(taken_over.empty());
    const auto holder = read_station_lock(file);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->pid, ::getpid());
    EXPECT_EQ(holder->start_time, start);
    lock.release();
    EXPECT_FALSE(fs::exists(file));
  }
  ::waitpid(zombie, nullptr, 0);
}

// A lock that another station took over is not removed by the former holder's release.
TEST_F(StationLock, ReleaseLeavesALockThatIsNoLongerItsOwn) {
  station_lock lock;
  ASSERT_TRUE(lock.take(file, "first", nullptr));
  std::ofstream(file, std::ios::binary | std::ios::trunc) << "Inline station lock\n1\n1\nboot\nother\n";
  lock.release();
  EXPECT_TRUE(fs::exists(file));
}

}  // namespace
