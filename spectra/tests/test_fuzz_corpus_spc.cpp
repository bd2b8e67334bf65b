// Runs every file of the SpectraCalc fuzz corpus through the fuzz entry, so
// that the corpus stays a regression test without a fuzzing compiler. The
// entry aborts when a loaded spectrum does not store and read back
// consistently; here the valid files must also load, and the damaged ones
// be refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#define LLVMFuzzerTestOneInput spc_entry
#include "spectra/fuzz/fuzz_spc.cpp"
#undef LLVMFuzzerTestOneInput
#include "spectra/tests/fuzz_corpus.h"

namespace {

namespace fs = std::filesystem;

using fuzz_corpus::read_all;

TEST(SpcCorpus, EveryFileLoadsOrIsRefused) {
  const std::vector<fs::path> files = fuzz_corpus::files("spc");
  ASSERT_GE(files.size(), 10u);
  for (const auto& f : files) {
    const auto data = read_all(f);
    EXPECT_EQ(spc_entry(data.data(), data.size()), 0) << f;
    const bool valid = f.filename().string().rfind("valid_", 0) == 0;
    EXPECT_EQ(spc_round_trip_check(data.data(), data.size()),
              valid ? spc_round_trip::consistent : spc_round_trip::refused)
        << f;
  }
}

// A file of our writer is written again byte for byte.
TEST(SpcCorpus, WriterFileIsRewrittenUnchanged) {
  const auto data = read_all(fuzz_corpus::folder("spc") / "valid_writer_5_points");
  spectrum_import_result r = read_spc_bytes(data.data(), data.size(), spc_subfile_choice::given, 1);
  ASSERT_TRUE(r.ok());
  spectrum_record rec;
  rec.min = r.data->grid.min;
  rec.max = r.data->grid.max;
  rec.values = r.data->grid.values;
  EXPECT_EQ(spc_file_bytes(rec), data);
}

}  // namespace
