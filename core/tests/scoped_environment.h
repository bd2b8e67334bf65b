#pragma once
// Environment variables set or unset for a scope: the value each had before
// (or its absence) comes back when the scope ends, also when a test ends
// early.
//
//   const scoped_environment_variable home("HOME", "/tmp/x");  // one variable
//
//   scoped_environment environment_;  // a fixture's member, several variables
//   environment_.set("XDG_CONFIG_HOME", dir);
//   environment_.unset("XDG_DATA_HOME");
//   environment_.keep("HOME");  // whoever changes it, it comes back

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

inline std::optional<std::string> environment_value(const std::string& name) {
  if (const char* v = std::getenv(name.c_str())) return std::string(v);
  return std::nullopt;
}

inline void restore_environment_value(const std::string& name, const std::optional<std::string>& value) {
  if (value)
    ::setenv(name.c_str(), value->c_str(), 1);
  else
    ::unsetenv(name.c_str());
}

class scoped_environment_variable {
 public:
  scoped_environment_variable(std::string name, const std::string& value)
      : name_(std::move(name)), before_(environment_value(name_)) {
    ::setenv(name_.c_str(), value.c_str(), 1);
  }
  ~scoped_environment_variable() { restore_environment_value(name_, before_); }
  scoped_environment_variable(const scoped_environment_variable&) = delete;
  scoped_environment_variable& operator=(const scoped_environment_variable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> before_;
};

// Any number of variables, each changed as often as wanted within the scope;
// each comes back to the value it had before its first change.
class scoped_environment {
 public:
  scoped_environment() = default;
  ~scoped_environment() {
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) restore_environment_value(it->first, it->second);
  }
  scoped_environment(const scoped_environment&) = delete;
  scoped_environment& operator=(const scoped_environment&) = delete;

  void set(const std::string& name, const std::string& value) {
    keep(name);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  void unset(const std::string& name) {
    keep(name);
    ::unsetenv(name.c_str());
  }
  // Gives the variable back at the end however else it is changed meanwhile
  // (by the code under test, say).
  void keep(const std::string& name) {
    const bool kept = std::any_of(kept_.begin(), kept_.end(), [&](const auto& k) { return k.first == name; });
    if (!kept) kept_.emplace_back(name, environment_value(name));
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> kept_;
};
