// Replays the corpus of device answers and settings files
// (acquisition/fuzz/corpus/device_answers) through the fuzz entry.

#include <gtest/gtest.h>

#define LLVMFuzzerTestOneInput device_answers_entry
#include "acquisition/fuzz/fuzz_device_answers.cpp"
#undef LLVMFuzzerTestOneInput
#include "core/tests/fuzz_corpus_replay.h"

namespace {

TEST(DeviceAnswersCorpus, EveryAnswerIsReadOrRefused) {
  fuzz_replay::replay("acquisition", "device_answers", device_answers_entry, 3);
}

}  // namespace
