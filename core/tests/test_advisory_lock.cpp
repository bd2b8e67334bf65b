#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "core/advisory_lock.h"
#include "core/tests/test_folder.h"
#include "core/tests/waiting_child.h"

namespace {

namespace fs = std::filesystem;

// A lock another process holds is waited for up to the limit and then not
// held; once that process ends, or lets it go, it is held. A folder and a
// file lock alike; a missing path or a FIFO is never held and never waited on.
TEST(AdvisoryLock, HeldByOneProcessAtATimeAndLetGoWithItsEnd) {
  const fs::path dir = make_test_folder("advisory_lock");
  const fs::path file = dir / "placement";
  std::ofstream(file) << "";
  for (const fs::path& path : {dir, file}) {
    SCOPED_TRACE(path.string());
    waiting_child holder([&] {
      static advisory_lock* held = new advisory_lock(path.string());
      return held->held();
    });
    ASSERT_TRUE(holder.ready());
    {
      const auto t0 = std::chrono::steady_clock::now();
      const advisory_lock second(path.string(), std::chrono::milliseconds(100));
      EXPECT_FALSE(second.held());
      EXPECT_TRUE(second.opened());  // held by another, not missing
      EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100));
    }
    holder.end();
    const advisory_lock after(path.string(), std::chrono::milliseconds(100));
    EXPECT_TRUE(after.held());
    // Held here: a second holder in this process waits too (each opening is its own).
    EXPECT_FALSE(advisory_lock(path.string(), std::chrono::milliseconds(20)).held());
  }
  EXPECT_FALSE(advisory_lock((dir / "missing").string(), std::chrono::milliseconds(20)).held());
  EXPECT_FALSE(advisory_lock((dir / "missing").string(), std::chrono::milliseconds(20)).opened());
  const fs::path fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const advisory_lock at_fifo(fifo.string());
  EXPECT_FALSE(at_fifo.held());
  EXPECT_FALSE(at_fifo.opened());
  fs::remove_all(dir);
}

}  // namespace
