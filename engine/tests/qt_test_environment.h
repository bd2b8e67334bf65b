#pragma once
// The QCoreApplication a test program of the engine needs for its sockets,
// timers and waits: made before the first test and ended after the last.
// Several test files in one program share the first one made.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <string>

class qt_test_environment : public ::testing::Environment {
 public:
  explicit qt_test_environment(std::string program_name) : name_(std::move(program_name)) {}
  void SetUp() override {
    if (QCoreApplication::instance()) return;
    argv_[0] = name_.data();
    app_ = std::make_unique<QCoreApplication>(argc_, argv_);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::string name_;
  int argc_ = 1;
  char* argv_[2] = {nullptr, nullptr};
  std::unique_ptr<QCoreApplication> app_;
};

// Registers the environment of a test program; use at namespace scope:
//   const auto* const environment = add_qt_test_environment("engine_test_x");
inline ::testing::Environment* add_qt_test_environment(const char* program_name) {
  return ::testing::AddGlobalTestEnvironment(new qt_test_environment(program_name));
}
