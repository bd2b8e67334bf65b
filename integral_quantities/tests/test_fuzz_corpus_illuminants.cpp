// Replays the fuzz corpus integral_quantities/fuzz/corpus/illuminants through the fuzz entry.

#include <gtest/gtest.h>

#define LLVMFuzzerTestOneInput illuminants_entry
#include "integral_quantities/fuzz/fuzz_illuminants.cpp"
#undef LLVMFuzzerTestOneInput
#include "core/tests/fuzz_corpus_replay.h"

namespace {

TEST(FuzzCorpus_illuminants, EveryFileIsReadOrRefused) { fuzz_replay::replay("integral_quantities", "illuminants", illuminants_entry, 2); }

}  // namespace
