// Replays the corpus of the engine's small list files (recent
// configurations, presentation pages, the substrate index, the head of a
// bulk analysis measurement) through the fuzz entry.

#include <gtest/gtest.h>

#define LLVMFuzzerTestOneInput engine_lists_entry
#include "engine/fuzz/fuzz_engine_lists.cpp"
#undef LLVMFuzzerTestOneInput
#include "core/tests/fuzz_corpus_replay.h"

namespace {

TEST(EngineListsCorpus, EveryFileIsReadWithinItsBounds) { fuzz_replay::replay("engine", "engine_lists", engine_lists_entry, 8); }

}  // namespace
