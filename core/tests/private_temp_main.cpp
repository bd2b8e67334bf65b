// Entry point of every test program. The tests run with a temporary folder of
// their own (TMPDIR, inherited by the engines and helpers they start), and the
// folder goes when they end, so a test run leaves nothing in /tmp. The
// per-user folders (settings, data, cache, state) lie inside it as well, so no
// test reads what an earlier run or another program left in the user's home
// (a recent-files list, settings, the configuration history) and none writes
// there. A test that leaves the environment changed fails: the tests after it
// in the same program would find it so (scoped_environment.h gives the
// variables back).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <system_error>

extern char** environ;

namespace {

std::map<std::string, std::string> environment_now() {
  std::map<std::string, std::string> variables;
  for (char** e = environ; e && *e; ++e) {
    const std::string entry = *e;
    const std::size_t equals = entry.find('=');
    if (equals != std::string::npos) variables[entry.substr(0, equals)] = entry.substr(equals + 1);
  }
  return variables;
}

class environment_watch : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override { before_ = environment_now(); }
  // Runs before the result is printed, so the test is reported failed.
  void OnTestEnd(const ::testing::TestInfo&) override {
    auto now = environment_now();
    std::set<std::string> names;
    for (const auto& [name, value] : before_) names.insert(name);
    for (const auto& [name, value] : now) names.insert(name);
    for (const std::string& name : names) {
      const auto b = before_.find(name), n = now.find(name);
      const bool same = (b == before_.end()) == (n == now.end()) && (b == before_.end() || b->second == n->second);
      if (!same)
        ADD_FAILURE() << "the test left the environment variable " << name << " changed: \""
                      << (b == before_.end() ? "(not set)" : b->second) << "\" before, \""
                      << (n == now.end() ? "(not set)" : n->second) << "\" after";
    }
  }

 private:
  std::map<std::string, std::string> before_;
};

}  // namespace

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
  ::testing::UnitTest::GetInstance()->listeners().Append(new environment_watch);
  const int result = RUN_ALL_TESTS();

  if (own) {
    std::error_code ignored;
    std::filesystem::remove_all(own, ignored);
  }
  return result;
}
