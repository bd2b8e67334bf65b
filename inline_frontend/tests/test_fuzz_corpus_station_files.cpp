// Replays the fuzz corpus inline_frontend/fuzz/corpus/station_files through the fuzz entry.

#include <gtest/gtest.h>

#define LLVMFuzzerTestOneInput station_files_entry
#include "inline_frontend/fuzz/fuzz_station_files.cpp"
#undef LLVMFuzzerTestOneInput
#include "core/tests/fuzz_corpus_replay.h"

namespace {

TEST(FuzzCorpus_station_files, EveryFileIsReadOrRefused) { fuzz_replay::replay("inline_frontend", "station_files", station_files_entry, 3); }

}  // namespace
