// Replays the corpus of configurations and fit parameter sets
// (engine/fuzz/corpus/configuration) through the fuzz entry, which checks
// that refused files leave the open configuration unchanged and that loaded
// ones store, load and store to the same bytes; writes configurations of
// several generations and the three fit parameter set forms as seeds on
// request.

#include <gtest/gtest.h>

#define LLVMFuzzerTestOneInput configuration_entry
#include "engine/fuzz/fuzz_configuration.cpp"
#undef LLVMFuzzerTestOneInput
#include "core/tests/fuzz_corpus_replay.h"

namespace {

TEST(ConfigurationCorpus, EveryFileIsLoadedOrRefusedWholly) {
  if (fuzz_replay::writing_seeds()) {
    using namespace configuration_fuzz;
    for (float g : {program_object_version, 4.5f, 4.0f, 3.5f, 3.0f, 2.2f, 2.0f}) {
      const std::string tag = std::to_string(g).substr(0, 4);
      const auto e = engine().configuration_bytes(g, "seed.vx2");
      if (!e.empty()) fuzz_replay::write_seed("engine", "configuration", "engine_" + tag, 0, e);
      const auto d = designer().configuration_bytes(g, "seed.oqd");
      if (!d.empty()) fuzz_replay::write_seed("engine", "configuration", "designer_" + tag, 1, d);
    }
    fuzz_replay::write_seed("engine", "configuration", "set_fps", 2, fit_parameter_set_bytes(engine(), fps_form::fps));
    fuzz_replay::write_seed("engine", "configuration", "set_fp2", 3, fit_parameter_set_bytes(engine(), fps_form::fp2));
    fuzz_replay::write_seed("engine", "configuration", "set_fp", 4, fit_parameter_set_bytes(engine(), fps_form::fp98));
  }
  fuzz_replay::replay("engine", "configuration", configuration_entry, 8);
}

}  // namespace
