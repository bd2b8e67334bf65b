#pragma once
// Replays the files of a fuzz corpus (<subsystem>/fuzz/corpus/<name>) through
// the fuzz program's entry, so that every corpus is also an ordinary
// regression test without a fuzzing compiler. A corpus test includes the
// fuzz program's source with the entry renamed (#define
// LLVMFuzzerTestOneInput ...), so several corpora share one test program.
// The entries abort on a broken invariant.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/message_board.h"
#include "core/tests/scoped_error_popups.h"

namespace fuzz_replay {

inline std::vector<std::filesystem::path> files(const std::string& subsystem, const std::string& name) {
  std::vector<std::filesystem::path> out;
  const auto dir = std::filesystem::path(PROJECT_SOURCE_DIR) / subsystem / "fuzz" / "corpus" / name;
  if (!std::filesystem::is_directory(dir)) return out;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.is_regular_file()) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

inline std::vector<std::uint8_t> read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs every file of the corpus through `entry`; the corpus must hold at
// least min_files files. The entries turn error boxes off, as a fuzz
// program does once for its whole run: the setting is given back to the
// tests that run after this one in the same test program.
inline void replay(const std::string& subsystem, const std::string& name,
                   int (*entry)(const std::uint8_t*, std::size_t), std::size_t min_files) {
  const scoped_error_popups kept(show_error_message_popups);
  const auto all = files(subsystem, name);
  ASSERT_GE(all.size(), min_files) << subsystem << "/fuzz/corpus/" << name;
  for (const auto& f : all) {
    const auto data = read_all(f);
    EXPECT_EQ(entry(data.data(), data.size()), 0) << f;
  }
}

}  // namespace fuzz_replay

namespace fuzz_replay {

// With FUZZ_WRITE_SEEDS set in the environment, the corpus tests also write
// their seeds (files our own writers make, with the selector byte in front)
// into the corpus folder, named "valid_writer_<name>".
inline bool writing_seeds() { return std::getenv("FUZZ_WRITE_SEEDS") != nullptr; }

inline void write_seed(const std::string& subsystem, const std::string& corpus, const std::string& name,
                       std::uint8_t selector, const std::vector<std::uint8_t>& bytes) {
  const auto dir = std::filesystem::path(PROJECT_SOURCE_DIR) / subsystem / "fuzz" / "corpus" / corpus;
  std::filesystem::create_directories(dir);
  std::ofstream out(dir / ("valid_writer_" + name), std::ios::binary | std::ios::trunc);
  out.put(static_cast<char>(selector));
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace fuzz_replay
