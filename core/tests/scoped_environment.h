#pragma once
// An environment variable set for a scope: the value it had before (or its
// absence) comes back when the scope ends, also when a test ends early.

#include <cstdlib>
#include <optional>
#include <string>

class scoped_environment_variable {
 public:
  scoped_environment_variable(std::string name, const std::string& value) : name_(std::move(name)) {
    if (const char* v = std::getenv(name_.c_str())) before_ = v;
    ::setenv(name_.c_str(), value.c_str(), 1);
  }
  ~scoped_environment_variable() {
    if (before_)
      ::setenv(name_.c_str(), before_->c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }
  scoped_environment_variable(const scoped_environment_variable&) = delete;
  scoped_environment_variable& operator=(const scoped_environment_variable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> before_;
};
