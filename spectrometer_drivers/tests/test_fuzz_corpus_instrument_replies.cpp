// The instrument reply fuzz corpus replayed as a regression test.
#include <gtest/gtest.h>

#include "core/tests/fuzz_corpus_replay.h"

#define LLVMFuzzerTestOneInput instrument_replies_entry
#include "spectrometer_drivers/fuzz/fuzz_instrument_replies.cpp"
#undef LLVMFuzzerTestOneInput

TEST(InstrumentRepliesCorpus, EverySeedKeepsTheReadersInvariants) {
  fuzz_replay::replay("spectrometer_drivers", "instrument_replies", instrument_replies_entry, 13);
}
