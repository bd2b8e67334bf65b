// Replays the corpus of the engine's small list files (recent
// configurations, presentation pages, the substrate index, the head of a
// bulk analysis measurement) through the fuzz entry.

#include <gtest/gtest.h>

#define LLVMFuzzerTestOneInput engine_lists_entry
#include "engine/fuzz/fuzz_engine_lists.cpp"
#undef LLVMFuzzerTestOneInput
#include "core/tests/fuzz_corpus_replay.h"
#include "core/tests/scoped_environment.h"

namespace {

TEST(EngineListsCorpus, EveryFileIsReadWithinItsBounds) {
  scoped_environment environment;
  environment.keep("XDG_CONFIG_HOME");  // the entry's engine keeps its recent list in a scratch folder
  fuzz_replay::replay("engine", "engine_lists", engine_lists_entry, 8);
}

}  // namespace
