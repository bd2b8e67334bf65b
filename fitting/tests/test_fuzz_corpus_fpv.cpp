// Replays the corpus of fit parameter value files (fitting/fuzz/corpus/fpv)
// through the fuzz entry.

#include <gtest/gtest.h>

#define LLVMFuzzerTestOneInput fpv_entry
#include "fitting/fuzz/fuzz_fpv.cpp"
#undef LLVMFuzzerTestOneInput
#include "core/tests/fuzz_corpus_replay.h"

namespace {

TEST(FpvCorpus, EveryFileIsReadOrRefused) { fuzz_replay::replay("fitting", "fpv", fpv_entry, 2); }

}  // namespace
