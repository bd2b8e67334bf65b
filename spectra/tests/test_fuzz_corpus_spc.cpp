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

#include "spectra/fuzz/fuzz_spc.cpp"

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path corpus_dir() { return fs::path(PROJECT_SOURCE_DIR) / "spectra" / "fuzz" / "corpus" / "spc"; }

TEST(SpcCorpus, EveryFileLoadsOrIsRefused) {
  const fs::path dir = corpus_dir();
  ASSERT_TRUE(fs::is_directory(dir)) << dir;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 10u);
  for (const auto& f : files) {
    const auto data = read_all(f);
    EXPECT_EQ(LLVMFuzzerTestOneInput(data.data(), data.size()), 0) << f;
    const bool valid = f.filename().string().rfind("valid_", 0) == 0;
    EXPECT_EQ(spc_round_trip_check(data.data(), data.size()),
              valid ? spc_round_trip::consistent : spc_round_trip::refused)
        << f;
  }
}

// A file of our writer is written again byte for byte.
TEST(SpcCorpus, WriterFileIsRewrittenUnchanged) {
  const auto data = read_all(corpus_dir() / "valid_writer_5_points");
  spectrum_import_result r = read_spc_bytes(data.data(), data.size(), spc_subfile_choice::given, 1);
  ASSERT_TRUE(r.ok());
  spectrum_record rec;
  rec.min = r.data->grid.min;
  rec.max = r.data->grid.max;
  rec.values = r.data->grid.values;
  EXPECT_EQ(spc_file_bytes(rec), data);
}

}  // namespace
