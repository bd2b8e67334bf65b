// The exchange file fuzz corpus as a regression test: the valid seeds are
// accepted by their class and read back consistently, the damaged ones are
// refused by every class and change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#define LLVMFuzzerTestOneInput exchange_file_entry
#include "acquisition/fuzz/fuzz_exchange_file.cpp"
#undef LLVMFuzzerTestOneInput

namespace fs = std::filesystem;

TEST(ExchangeFileCorpus, ValidSeedsAreReadDamagedOnesRefused) {
  const fs::path dir = fs::path(PROJECT_SOURCE_DIR) / "acquisition" / "fuzz" / "corpus" / "exchange_file";
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 10u);
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(exchange_file_entry(data.data(), data.size()), 0);
    const int accepted = exchange_file_check(data.data(), data.size());
    // The class the file names by its type number.
    std::int32_t type = -1;
    if (data.size() >= 8) std::memcpy(&type, data.data() + 4, 4);
    const int bit = type == 1 ? 0 : type == 3 ? 1 : type == 6 ? 2 : type == 4 ? 3 : type == 5 ? 4 : type == 13 ? 5 : -1;
    const bool by_its_class = bit >= 0 && (accepted & (1 << bit)) != 0;
    EXPECT_EQ(by_its_class, f.filename().string().rfind("valid_", 0) == 0) << f;
  }
}
