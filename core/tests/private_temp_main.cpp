// Entry point of every test program. The tests run with a temporary folder of
// their own (TMPDIR, inherited by the engines and helpers they start), and the
// folder goes when they end, so a test run leaves nothing in /tmp. The
// per-user folders (settings, data, cache, state) lie inside it as well, so no
// test reads what an earlier run or another program left in the user's home
// (a recent-files list, settings, the configuration history) and none writes
// there.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv) {
  const char* outer = std::getenv("TMPDIR");
  std::string pattern = std::string(outer && *outer ? outer : "/tmp") + "/thin_film_test_XXXXXX";
  const char* own = ::mkdtemp(pattern.data());
  if (own) {
    ::setenv("TMPDIR", own, 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
      const std::string folder = std::string(own) + "/home/" + name;
      std::error_code ignored;
      std::filesystem::create_directories(folder, ignored);
      ::setenv(name, folder.c_str(), 1);
    }
  }

  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();

  if (own) {
    std::error_code ignored;
    std::filesystem::remove_all(own, ignored);
  }
  return result;
}
