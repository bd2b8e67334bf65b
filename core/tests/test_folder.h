#pragma once
// A folder of its own for the running test under the temporary folder,
// named <prefix>_<process id>_<test name>, so that parallel test programs
// and tests never share files.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

// Creates the folder empty (a leftover of an earlier run is removed first).
inline std::filesystem::path make_test_folder(const std::string& prefix) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / (prefix + "_" + std::to_string(::getpid()) + "_" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}
