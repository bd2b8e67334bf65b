// Replays the corpus of the engine's small text and settings files
// (engine/fuzz/corpus/settings_texts) through the fuzz entry; writes a
// password file and a sample description of our own writers as seeds on
// request.

#include <gtest/gtest.h>

#define LLVMFuzzerTestOneInput settings_texts_entry
#include "engine/fuzz/fuzz_settings_texts.cpp"
#undef LLVMFuzzerTestOneInput
#include "core/file_io.h"
#include "core/tests/fuzz_corpus_replay.h"

namespace {

TEST(SettingsTextsCorpus, EveryFileIsReadOrRefused) {
  if (fuzz_replay::writing_seeds()) {
    const std::string pw = (fuzz_support::scratch() / "seed_pw").string();
    ASSERT_TRUE(write_password_to_file("Server=db;User=x", pw));
    fuzz_replay::write_seed("engine", "settings_texts", "password", 1, *read_file_bytes(pw));
    const std::string folder = (fuzz_support::scratch() / "seed_sample").string();
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(store_sample_description_in_folder(folder, sample_info{"Sample 7", 1.5f, -2.0f, 0.25f}));
    fuzz_replay::write_seed("engine", "settings_texts", "sample", 2, *read_file_bytes(sample_info_file(folder)));
  }
  fuzz_replay::replay("engine", "settings_texts", settings_texts_entry, 7);
}

}  // namespace
