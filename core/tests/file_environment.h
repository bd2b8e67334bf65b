#pragma once
// A test program holds the tests of all test files of a subsystem, and CTest
// runs it one test per process. An environment a file registers (its Qt
// application, installed windows, simulated devices) belongs to that file's
// tests only: it is set up when the run includes a test of that file and left
// out otherwise, so each test sees the process its own file prepares.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <source_location>

// True when this run of the program includes a test written in `file`
// (the file's __FILE__ or source_location name).
inline bool runs_a_test_of(const char* file) {
  const auto& unit = *::testing::UnitTest::GetInstance();
  for (int i = 0; i < unit.total_test_suite_count(); ++i) {
    const auto& suite = *unit.GetTestSuite(i);
    for (int j = 0; j < suite.total_test_count(); ++j) {
      const auto& test = *suite.GetTestInfo(j);
      if (test.should_run() && std::strcmp(test.file(), file) == 0) return true;
    }
  }
  return false;
}

// Runs an environment's SetUp and TearDown only for runs with a test of its file.
class file_environment : public ::testing::Environment {
 public:
  file_environment(::testing::Environment* environment, const char* file) : environment_(environment), file_(file) {}
  void SetUp() override {
    active_ = runs_a_test_of(file_);
    if (active_) environment_->SetUp();
  }
  void TearDown() override {
    if (active_) environment_->TearDown();
    active_ = false;
  }

 private:
  std::unique_ptr<::testing::Environment> environment_;
  const char* file_;
  bool active_ = false;
};

// Registers the environment of the calling test file; use at namespace scope:
//   const auto* const env = add_file_environment(new my_environment);
template <class Environment>
Environment* add_file_environment(Environment* environment,
                                  std::source_location where = std::source_location::current()) {
  ::testing::AddGlobalTestEnvironment(new file_environment(environment, where.file_name()));
  return environment;
}
