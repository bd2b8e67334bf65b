// Replays the fuzz corpus simulation/fuzz/corpus/ellipsometry_text through the fuzz entry.

#include <gtest/gtest.h>

#define LLVMFuzzerTestOneInput ellipsometry_text_entry
#include "simulation/fuzz/fuzz_ellipsometry_text.cpp"
#undef LLVMFuzzerTestOneInput
#include "core/tests/fuzz_corpus_replay.h"

namespace {

TEST(FuzzCorpus_ellipsometry_text, EveryFileIsReadOrRefused) { fuzz_replay::replay("simulation", "ellipsometry_text", ellipsometry_text_entry, 4); }

}  // namespace
