// Replays the corpus of head settings (inline_frontend/fuzz/corpus/station_settings)
// through the fuzz entry.

#include <gtest/gtest.h>

#define LLVMFuzzerTestOneInput station_settings_entry
#include "inline_frontend/fuzz/fuzz_station_settings.cpp"
#undef LLVMFuzzerTestOneInput
#include "core/tests/fuzz_corpus_replay.h"

namespace {

TEST(StationSettingsCorpus, EveryFileIsReadOrRefused) {
  fuzz_replay::replay("inline_frontend", "station_settings", station_settings_entry, 3);
}

}  // namespace
