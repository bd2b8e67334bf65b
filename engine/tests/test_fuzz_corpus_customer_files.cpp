// Replays the corpus of customers' measurement files
// (engine/fuzz/corpus/customer_files) through the fuzz entry.

#include <gtest/gtest.h>

#define LLVMFuzzerTestOneInput customer_files_entry
#include "engine/fuzz/fuzz_customer_files.cpp"
#undef LLVMFuzzerTestOneInput
#include "core/tests/fuzz_corpus_replay.h"

namespace {

TEST(CustomerFilesCorpus, EveryFileKeepsItsLayoutsPromises) {
  fuzz_replay::replay("engine", "customer_files", customer_files_entry, 8);
}

}  // namespace
