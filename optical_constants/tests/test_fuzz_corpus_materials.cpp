// Replays the corpus of material files and n-k tables
// (optical_constants/fuzz/corpus/material_files) through the fuzz entry;
// writes the object files of every material type as seeds on request.

#include <gtest/gtest.h>

#define LLVMFuzzerTestOneInput material_files_entry
#include "optical_constants/fuzz/fuzz_material_files.cpp"
#undef LLVMFuzzerTestOneInput
#include "core/tests/fuzz_corpus_replay.h"

namespace {

TEST(MaterialFilesCorpus, EveryFileIsReadOrRefused) {
  if (fuzz_replay::writing_seeds()) {
    const auto& names = material_files_fuzz::types();
    for (std::size_t i = 0; i < names.size(); ++i) {
      auto m = object_types().create(material_family, names[i], "seed");
      if (!m) continue;
      std::string name = names[i];
      for (char& c : name)
        if (c == ' ' || c == '(' || c == ')') c = '_';
      fuzz_replay::write_seed("optical_constants", "material_files", name, static_cast<std::uint8_t>(i),
                              m->object_file_bytes());
    }
  }
  fuzz_replay::replay("optical_constants", "material_files", material_files_entry, 4);
}

}  // namespace
