#pragma once
// The Qt application of a window or picture test program, made before its
// first test and deleted after its last: offscreen unless QT_QPA_PLATFORM
// names a platform. `installs` runs once the application exists (window
// factories), `removes` before it goes. Only a run with a test of the file
// that makes the environment sets it up (see file_environment.h).

#include <gtest/gtest.h>

#include "core/tests/file_environment.h"

#include <QByteArray>
#include <QCoreApplication>
#include <functional>
#include <source_location>
#include <string>
#include <utility>

template <class Application>
class qt_test_environment : public ::testing::Environment {
 public:
  explicit qt_test_environment(std::string program_name, std::function<void()> installs = {},
                               std::function<void()> removes = {},
                               std::source_location where = std::source_location::current())
      : name_(std::move(program_name)),
        installs_(std::move(installs)),
        removes_(std::move(removes)),
        file_(where.file_name()) {}

  void SetUp() override {
    active_ = runs_a_test_of(file_);
    if (!active_) return;
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    argv_[0] = name_.data();
    // A whole-program run shares the first application made.
    if (!QCoreApplication::instance()) app_ = new Application(argc_, argv_);
    if (installs_) installs_();
  }
  void TearDown() override {
    if (!active_) return;
    active_ = false;
    if (removes_) removes_();
    delete app_;
    app_ = nullptr;
  }

 private:
  std::string name_;
  std::function<void()> installs_, removes_;
  int argc_ = 1;
  char* argv_[2] = {nullptr, nullptr};
  Application* app_ = nullptr;
  const char* file_;
  bool active_ = false;
};
