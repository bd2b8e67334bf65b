// Runs every file of the bulk-report fuzz corpus through the fuzz entry, so
// the corpus stays a regression test without a fuzzing compiler; the
// entry aborts when a report loses a file's row.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#define LLVMFuzzerTestOneInput bulk_report_entry
#include "engine/fuzz/fuzz_bulk_report.cpp"
#undef LLVMFuzzerTestOneInput

namespace {

namespace fs = std::filesystem;

TEST(BulkReportCorpus, EveryInputGivesACompleteReport) {
  const fs::path dir = fs::path(PROJECT_SOURCE_DIR) / "engine/fuzz/corpus/bulk_report";
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 6u);
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(bulk_report_entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0) << f;
  }
  // The three-file seed: average 1.22 of width 10 with 2 decimals.
  std::ifstream in(dir / "valid_three_files.res", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::string> texts;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
    texts.push_back(bytes.substr(start, end - start));
  texts.push_back(bytes.substr(start));
  const bulk_report r = compose_bulk_report("S9", {"S9_001.res", "S9_002.res", "S9_003.res"}, texts);
  EXPECT_EQ(r.inconsistent_files, 0);
  EXPECT_EQ(r.lines[2], "Average thickness [micron]:\t      1.22");
}

}  // namespace
