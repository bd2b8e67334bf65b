// Entry point of every test program. The tests run with a temporary folder of
// their own (TMPDIR, inherited by the engines and helpers they start), and the
// folder goes when they end, so a test run leaves nothing in /tmp.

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
  if (own) ::setenv("TMPDIR", own, 1);

  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();

  if (own) {
    std::error_code ignored;
    std::filesystem::remove_all(own, ignored);
  }
  return result;
}
