// Runs every file of the cumulative Zeiss csv fuzz corpus through the fuzz
// entry, so the corpus stays a regression test without a fuzzing compiler;
// files named "valid_..." must be taken and the others refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#define LLVMFuzzerTestOneInput zeiss_csv_entry
#include "fitting/fuzz/fuzz_zeiss_csv.cpp"
#undef LLVMFuzzerTestOneInput

namespace {

namespace fs = std::filesystem;

TEST(ZeissCsvCorpus, EveryFileKeepsTheReadersPromises) {
  const fs::path dir = fs::path(PROJECT_SOURCE_DIR) / "fitting/fuzz/corpus/zeiss_csv";
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 8u);
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(zeiss_csv_entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0) << f;
    cumulative_zeiss_csv z;
    std::string why;
    EXPECT_EQ(read_cumulative_zeiss_csv(bytes, z, why), f.filename().string().rfind("valid_", 0) == 0)
        << f << ": " << why;
  }
}

TEST(ZeissCsv, HeaderItemsAreWavelengthsAndLinesAreSamples) {
  cumulative_zeiss_csv z;
  std::string why;
  ASSERT_TRUE(read_cumulative_zeiss_csv(
      "x\nTimestamp 1;Sample;a;b;Pos;Angle;400;450,5\n\nt;S1;a;b; 12 ;8;0,25;0.5\nt;S2;a;b;13;9;1;2\n", z, why))
      << why;
  EXPECT_EQ(z.header_line, 2);
  EXPECT_EQ(z.wavelengths, (std::vector<double>{400.0, 450.5}));
  ASSERT_EQ(z.samples.size(), 2u);
  EXPECT_EQ(z.samples[0].name, "S1");
  EXPECT_EQ(z.samples[0].item5, "12");
  EXPECT_EQ(z.samples[1].item6, "9");
  EXPECT_EQ(z.samples[0].values, (std::vector<double>{0.25, 0.5}));
  EXPECT_EQ(z.samples[1].values, (std::vector<double>{1.0, 2.0}));
}

}  // namespace
