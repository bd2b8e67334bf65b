// Runs every file of the field-stream fuzz corpus through the fuzz entry, so
// that the corpus stays a regression test without a fuzzing compiler. The
// entry aborts on a broken invariant; here each file must also come back.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#define LLVMFuzzerTestOneInput field_stream_entry
#include "core/tests/scoped_error_popups.h"
#include "spectra/fuzz/fuzz_field_stream.cpp"
#undef LLVMFuzzerTestOneInput
#include "spectra/tests/fuzz_corpus.h"

namespace {

namespace fs = std::filesystem;

using fuzz_corpus::read_all;

// The entry turns error boxes off for its whole run, as a fuzz program does:
// the setting is given back to the tests that run after these.
class FieldStreamCorpus : public ::testing::Test {
 protected:
  const scoped_error_popups popups_{show_error_message_popups};
};

TEST_F(FieldStreamCorpus, EveryFileLoadsOrFailsCleanly) {
  const std::vector<fs::path> files = fuzz_corpus::files("field_stream");
  ASSERT_GE(files.size(), 8u);
  int loaded = 0;
  for (const auto& f : files) {
    const auto data = read_all(f);
    EXPECT_EQ(field_stream_entry(data.data(), data.size()), 0) << f;
    // The valid files of the corpus load.
    if (f.filename().string().rfind("valid_", 0) == 0) {
      auto field = field_stream_fuzz::make_field(data[0]);
      object_stream s(std::vector<std::uint8_t>(data.begin() + 1, data.end()));
      ASSERT_TRUE(read_generation(s));
      EXPECT_NO_THROW(field->load_config(s)) << f;
      file_object_version = program_object_version;
      ++loaded;
    }
  }
  EXPECT_GE(loaded, 8);
}

// A few inputs no file holds: empty, selector only, generation only.
TEST_F(FieldStreamCorpus, TinyInputs) {
  const std::uint8_t one[] = {3};
  const std::uint8_t gen[] = {1, 0x3E, 0x5C, 0x9F, 0x40};
  EXPECT_EQ(field_stream_entry(nullptr, 0), 0);
  EXPECT_EQ(field_stream_entry(one, sizeof one), 0);
  EXPECT_EQ(field_stream_entry(gen, sizeof gen), 0);
}

}  // namespace
