// Replays the fuzz corpus spectra/fuzz/corpus/xy_field_text through the fuzz entry.

#include <gtest/gtest.h>

#define LLVMFuzzerTestOneInput xy_field_text_entry
#include "spectra/fuzz/fuzz_xy_field_text.cpp"
#undef LLVMFuzzerTestOneInput
#include "core/tests/fuzz_corpus_replay.h"

namespace {

TEST(FuzzCorpus_xy_field_text, EveryFileIsReadOrRefused) {
  fuzz_replay::replay("spectra", "xy_field_text", xy_field_text_entry, 3);
}

}  // namespace
