// Runs every file of the filing-record fuzz corpus through the fuzz entry,
// so that the corpus stays a regression test without a fuzzing compiler:
// the valid records read and write back unchanged, the damaged ones are
// refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#define LLVMFuzzerTestOneInput filing_record_entry
#include "inline_frontend/fuzz/fuzz_filing_record.cpp"
#undef LLVMFuzzerTestOneInput

namespace {

namespace fs = std::filesystem;

TEST(FilingRecordCorpus, EveryFileReadsBackOrIsRefused) {
  const fs::path dir = fs::path(PROJECT_SOURCE_DIR) / "inline_frontend/fuzz/corpus/filing_record";
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 6u);
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(filing_record_entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0) << f;
    station_filing record;
    const bool valid = f.filename().string().rfind("valid_", 0) == 0;
    EXPECT_EQ(read_filing_record(settings_lines_from_bytes(bytes), record), valid) << f;
    if (valid) {
      EXPECT_FALSE(record.result_lines.empty()) << f;
    }
  }
}

}  // namespace
