#pragma once
// The Qt application of a window or picture test program, made before its
// first test and deleted after its last: offscreen unless QT_QPA_PLATFORM
// names a platform. `installs` runs once the application exists (window
// factories), `removes` before it goes.

#include <gtest/gtest.h>

#include <QByteArray>
#include <functional>
#include <string>
#include <utility>

template <class Application>
class qt_test_environment : public ::testing::Environment {
 public:
  explicit qt_test_environment(std::string program_name, std::function<void()> installs = {},
                               std::function<void()> removes = {})
      : name_(std::move(program_name)), installs_(std::move(installs)), removes_(std::move(removes)) {}

  void SetUp() override {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    argv_[0] = name_.data();
    app_ = new Application(argc_, argv_);
    if (installs_) installs_();
  }
  void TearDown() override {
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
};
