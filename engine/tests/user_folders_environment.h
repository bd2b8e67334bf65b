#pragma once
// The per-user folders of a test file's run in one folder of their own
// (`name` and the process id, in the temporary folder), with errors written
// to the board; for the whole run, as a file environment:
//
//   const auto* const files_env = add_file_environment(new user_folders_environment("engine_files_"));
//   files_env->dir / "a.vx2"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "core/message_board.h"

class user_folders_environment : public ::testing::Environment {
 public:
  explicit user_folders_environment(std::string name) : name_(std::move(name)) {}
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / (name_ + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
    show_error_message_popups = false;
  }
  std::filesystem::path dir;

 private:
  std::string name_;
};
