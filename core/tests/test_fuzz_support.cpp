// The scratch folder of the fuzz programs goes however the program ends: at
// the end of its owner, and when the program leaves past every destructor
// as libFuzzer does (_Exit after an interrupt, a timeout or a crash), is
// interrupted with its whole process group as a terminal's Ctrl+C does, or
// is killed.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/fuzz/fuzz_support.h"
#include "core/tests/scoped_environment.h"
#include "core/tests/test_folder.h"

namespace {

namespace fs = std::filesystem;

// Makes a scratch folder, notes its path in `note` and a file in it, then
// ends the process the way `how` says.
[[noreturn]] void make_scratch_and_end(const fs::path& note, int how) {
  if (how == SIGINT) ::setpgid(0, 0);  // a group of its own, as a terminal's foreground job
  const fuzz_support::scratch_folder folder;
  std::ofstream(folder.path() / "input", std::ios::binary) << "bytes";
  std::ofstream(note) << folder.path().string();
  if (how == SIGINT) ::kill(0, SIGINT);
  if (how == SIGKILL) ::raise(SIGKILL);
  std::_Exit(3);
}

// Whether `path` is gone within a generous wait (the watcher acts within
// milliseconds; the bound only keeps a fault from hanging the test).
bool gone_soon(const fs::path& path) {
  for (int i = 0; i < 1000 && fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return !fs::exists(path);
}

std::string text_of(const fs::path& p) {
  std::ifstream in(p);
  std::string s;
  std::getline(in, s);
  return s;
}

}  // namespace

TEST(FuzzScratchFolder, GoesHoweverTheProgramEnds) {
  const fs::path dir = make_test_folder("fuzz_scratch");
  const scoped_environment_variable scratch_parent("TMPDIR", dir.string());

  fs::path made_here;
  {
    const fuzz_support::scratch_folder folder;
    made_here = folder.path();
    EXPECT_EQ(made_here.parent_path(), dir);
    EXPECT_TRUE(fs::is_directory(made_here));
  }
  EXPECT_FALSE(fs::exists(made_here));  // at once, by the destructor

  struct ending {
    const char* what;
    int how;
  };
  for (const ending& e : {ending{"_Exit", 0}, ending{"SIGINT to the group", SIGINT}, ending{"SIGKILL", SIGKILL}}) {
    SCOPED_TRACE(e.what);
    const fs::path note = dir.parent_path() / (dir.filename().string() + "_note");
    fs::remove(note);
    if (e.how == SIGINT)
      EXPECT_EXIT(make_scratch_and_end(note, e.how), testing::KilledBySignal(SIGINT), "");
    else if (e.how == SIGKILL)
      EXPECT_EXIT(make_scratch_and_end(note, e.how), testing::KilledBySignal(SIGKILL), "");
    else
      EXPECT_EXIT(make_scratch_and_end(note, e.how), testing::ExitedWithCode(3), "");
    const std::string made = text_of(note);
    fs::remove(note);
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(fs::path(made).parent_path(), dir);
    EXPECT_TRUE(gone_soon(made)) << made;
  }

  fs::remove_all(dir);
}
