// Runs every file of the standard-text fuzz corpus through the fuzz entry,
// so that the corpus stays a regression test without a fuzzing compiler: the
// files named "valid_..." are read, the others refused with a message.

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#define LLVMFuzzerTestOneInput standard_text_entry
#include "spectra/fuzz/fuzz_standard_text.cpp"
#undef LLVMFuzzerTestOneInput
#include "spectra/tests/fuzz_corpus.h"

namespace {

TEST(StandardTextCorpus, EveryFileIsReadOrRefusedWithItsLine) {
  const std::vector<std::filesystem::path> files = fuzz_corpus::files("standard_text");
  ASSERT_GE(files.size(), 8u);
  for (const auto& f : files) {
    const auto data = fuzz_corpus::read_all(f);
    EXPECT_EQ(standard_text_entry(data.data(), data.size()), 0) << f;
    EXPECT_EQ(standard_text_outcome(data.data(), data.size()), fuzz_corpus::is_valid_sample(f) ? 1 : 0) << f;
  }
}

}  // namespace
