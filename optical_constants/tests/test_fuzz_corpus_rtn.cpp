// Replays the corpus of direct inversion configurations
// (optical_constants/fuzz/corpus/rtn_files) through the fuzz entry; writes
// the seeds from our own writer on request.

#include <gtest/gtest.h>

#define LLVMFuzzerTestOneInput rtn_files_entry
#include "optical_constants/fuzz/fuzz_rtn_files.cpp"
#undef LLVMFuzzerTestOneInput
#include "core/tests/fuzz_corpus_replay.h"

namespace {

TEST(RtnFilesCorpus, EveryFileIsReadOrRefused) {
  if (fuzz_replay::writing_seeds()) {
    TMainWindow w;
    w.thickness = 4000.0;
    std::vector<float> r(500, 0.0755f), t(500, 0.9046f);
    w.refl->set_data(w.min, w.max, r);
    w.trans->set_data(w.min, w.max, t);
    w.Update1Click();
    const std::vector<std::uint8_t> bytes = w.object_file_bytes();
    fuzz_replay::write_seed("optical_constants", "rtn_files", "plate", 0, bytes);
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 5);
    fuzz_replay::write_seed("optical_constants", "rtn_files", "plate_cut", 0, cut);
  }
  fuzz_replay::replay("optical_constants", "rtn_files", rtn_files_entry, 2);
}

}  // namespace
