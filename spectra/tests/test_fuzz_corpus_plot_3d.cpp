// Runs every file of the ".3d" fuzz corpus through the fuzz entry; the valid
// seeds must load.

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

// The macro renames the entry function that the included source defines, so the test calls it as
// plot_3d_entry and defines no function under the fuzzer's own name.
#define LLVMFuzzerTestOneInput plot_3d_entry
#include "spectra/fuzz/fuzz_plot_3d.cpp"
#undef LLVMFuzzerTestOneInput
#include "spectra/tests/fuzz_corpus.h"

namespace {

namespace fs = std::filesystem;

TEST(Plot3dCorpus, EveryFileLoadsOrFailsCleanly) {
  const std::vector<fs::path> files = fuzz_corpus::files("plot_3d");
  ASSERT_GE(files.size(), 3u);
  int loaded = 0;
  for (const auto& f : files) {
    const auto data = fuzz_corpus::read_all(f);
    EXPECT_EQ(plot_3d_entry(data.data(), data.size()), 0) << f;
    if (f.filename().string().rfind("valid_", 0) == 0) {
      xy_plotparameter_object p;
      axis_object a;
      EXPECT_TRUE(read_3d_plot_parameters(data, p, a)) << f;
      ++loaded;
    }
  }
  // Keeps the load check from passing without effect: if no file name began with "valid_", the
  // branch above would be skipped silently.
  EXPECT_GE(loaded, 2);
}

TEST(Plot3dCorpus, TinyInputs) {
  const std::uint8_t one[] = {3};
  EXPECT_EQ(plot_3d_entry(nullptr, 0), 0);
  EXPECT_EQ(plot_3d_entry(one, sizeof one), 0);
}

}  // namespace
