// Replays the corpus of ISO 13837 weight tables
// (integral_quantities/fuzz/corpus/iso_13837_tables) through the fuzz entry;
// writes a table in the reference layout as a seed on request.

#include <gtest/gtest.h>

#define LLVMFuzzerTestOneInput iso_13837_tables_entry
#include "integral_quantities/fuzz/fuzz_iso_13837_tables.cpp"
#undef LLVMFuzzerTestOneInput
#include "core/tests/fuzz_corpus_replay.h"
#include "integral_quantities/color_tables_data.h"

namespace {

TEST(Iso13837TablesCorpus, EveryFileIsReadOrRefused) {
  if (fuzz_replay::writing_seeds()) {
    std::string text = "wavelength_nm,weight\r\n";
    for (int k = 0; k < 95; ++k)
      text += std::to_string(color_table_data::iso9050_table2_wavelength[k]) + ";" + std::to_string(0.01 * (k + 1)) + "\r\n";
    fuzz_replay::write_seed("integral_quantities", "iso_13837_tables", "table_4", 1,
                            std::vector<std::uint8_t>(text.begin(), text.end()));
  }
  fuzz_replay::replay("integral_quantities", "iso_13837_tables", iso_13837_tables_entry, 2);
}

}  // namespace
