#pragma once
// The QCoreApplication a test file of the engine needs for its sockets,
// timers and waits: made before the file's first test and ended after the
// last. Files that run together share the first one made.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <source_location>
#include <string>

#include "core/tests/file_environment.h"

class core_application_environment : public ::testing::Environment {
 public:
  explicit core_application_environment(std::string program_name) : name_(std::move(program_name)) {}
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

// Registers the environment of a test file; use at namespace scope:
//   const auto* const environment = add_qt_test_environment("engine_test_x");
inline ::testing::Environment* add_qt_test_environment(const char* program_name,
                                                       std::source_location where = std::source_location::current()) {
  return add_file_environment(new core_application_environment(program_name), where);
}
