// Runs every file of the scan-data fuzz corpus through the fuzz entry, so
// that the corpus stays a regression test without a fuzzing compiler. The
// entry aborts when a loaded cube does not write back identically; here the
// valid files must also load, and the damaged ones be refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#define LLVMFuzzerTestOneInput scan_data_entry
#include "spectra/fuzz/fuzz_scan_data.cpp"
#undef LLVMFuzzerTestOneInput
#include "spectra/tests/fuzz_corpus.h"

namespace {

namespace fs = std::filesystem;

using fuzz_corpus::read_all;

TEST(ScanDataCorpus, EveryFileLoadsOrIsRefused) {
  const std::vector<fs::path> files = fuzz_corpus::files("scan_data");
  ASSERT_GE(files.size(), 8u);
  for (const auto& f : files) {
    const auto data = read_all(f);
    EXPECT_EQ(scan_data_entry(data.data(), data.size()), 0) << f;
    const bool valid = f.filename().string().rfind("valid_", 0) == 0;
    const scan_round_trip r = scan_data_round_trip_check(data.data(), data.size());
    EXPECT_EQ(r, valid ? scan_round_trip::identical : scan_round_trip::not_a_cube) << f;
  }
}

// A complete file of the current version comes back byte for byte.
TEST(ScanDataCorpus, CurrentVersionFileIsRewrittenUnchanged) {
  const fs::path dir = fuzz_corpus::folder("scan_data");
  for (const char* name : {"valid_v12_2x3x4", "valid_nan_values"}) {
    const auto data = read_all(dir / name);
    scan_data d;
    d.load_from_bytes(data);
    EXPECT_EQ(d.to_bytes(), data) << name;
  }
}

}  // namespace
