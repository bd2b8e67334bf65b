// Replays the fuzz corpus spectra/fuzz/corpus/text_spectra through the fuzz entry.

#include <gtest/gtest.h>

#define LLVMFuzzerTestOneInput text_spectra_entry
#include "spectra/fuzz/fuzz_text_spectra.cpp"
#undef LLVMFuzzerTestOneInput
#include "core/tests/fuzz_corpus_replay.h"

namespace {

TEST(FuzzCorpus_text_spectra, EveryFileIsReadOrRefused) { fuzz_replay::replay("spectra", "text_spectra", text_spectra_entry, 8); }

}  // namespace
