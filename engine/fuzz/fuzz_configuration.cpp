// libFuzzer target: engine and designer configurations and fit parameter
// sets from arbitrary bytes.
//
// The first byte picks the reader: an engine configuration ".vx2", a
// designer configuration ".oqd", or a fit parameter set ".fps", ".fp2" or
// ".fp". One open configuration (a few materials, a stack, a spectrum, fit
// parameters) takes every input:
// - a configuration that is refused leaves the open one exactly as it was (its
//   bytes unchanged); one that loads stores, loads and stores again to the
//   same bytes, and the open configuration is then put back;
// - a fit parameter set that is refused leaves the configuration unchanged.
// Nothing may crash, read out of bounds, or allocate or compute without
// bound.
//
// The corpus test (engine/tests/test_fuzz_corpus_engine.cpp) replays
// engine/fuzz/corpus/configuration through this entry.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/fuzz/fuzz_support.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "engine/configuration_file.h"
#include "engine/fps_files.h"
#include "engine/designer_model.h"
#include "engine/engine_model.h"
#include "fitting/fit_parameter_list.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "optical_constants/material_list.h"
#include "simulation/spectra_list.h"

namespace configuration_fuzz {

[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "configuration fuzz: %s\n", what);
  std::abort();
}

// The configuration every input meets.
inline void build(TVEXOR_98_main& m) {
  m.the_df_list->new_item("Imported dielectric function");
  Tlayer_controller* s = m.stacks->stack(0);
  s->grid_row = 2;
  s->new_item("Thin film");
  m.the_spectra->new_item("R,T,ATR");
  m.the_fit_parameters->new_fit_parameter(4, 0, -1, -1, 1);
  m.update_data();
}

inline TVEXOR_98_main& engine() {
  static TVEXOR_98_main* m = [] {
    show_error_message_popups = false;
    auto* e = new TVEXOR_98_main;
    build(*e);
    return e;
  }();
  return *m;
}

inline TPallax_designer& designer() {
  static TPallax_designer* d = [] {
    show_error_message_popups = false;
    auto* e = new TPallax_designer;
    build(*e);
    return e;
  }();
  return *d;
}

// Loads a configuration as the load frame does, without its retries and
// messages: true when it was taken.
inline bool load(TVEXOR_98_main& m, const std::vector<std::uint8_t>& bytes, const std::string& name) {
  object_stream s(bytes);
  if (s.size() < 4) return false;
  const float g = s.read_f32();
  if (!std::isfinite(g) || g <= 0.0f || g > program_object_version + configuration_generation_tolerance) return false;
  const float saved = file_object_version;
  file_object_version = g;
  m.io_file_name = name;
  bool ok = false;
  try {
    m.load_config(s);
    ok = true;
  } catch (const std::exception& e) {
    if (std::getenv("FUZZ_DEBUG")) std::fprintf(stderr, "refused: %s\n", e.what());
  }
  file_object_version = saved;
  return ok;
}

// open_bytes: the open configuration of m as stored before the first input.
inline void configuration(TVEXOR_98_main& m, std::vector<std::uint8_t>& open_bytes, const std::vector<std::uint8_t>& bytes,
                          const std::string& name) {
  if (open_bytes.empty()) {
    // The configuration as built takes the form stored files give it once.
    if (!load(m, m.configuration_bytes(program_object_version, name), name)) fail("the open configuration does not load");
    open_bytes = m.configuration_bytes(program_object_version, name);
  }
  if (!load(m, bytes, name)) {
    const auto now = m.configuration_bytes(program_object_version, name);
    if (now != open_bytes) {
      if (const char* dump = std::getenv("FUZZ_DEBUG_DUMP")) {
        std::ofstream(std::string(dump) + ".before", std::ios::binary)
            .write(reinterpret_cast<const char*>(open_bytes.data()), static_cast<std::streamsize>(open_bytes.size()));
        std::ofstream(std::string(dump) + ".after", std::ios::binary)
            .write(reinterpret_cast<const char*>(now.data()), static_cast<std::streamsize>(now.size()));
      }
      fail("a refused file changed the open one");
    }
    return;
  }
  std::string why;
  const auto first = m.configuration_bytes(program_object_version, name, &why);
  if (!first.empty()) {
    if (!load(m, first, name)) fail("a stored configuration does not load");
    if (m.configuration_bytes(program_object_version, name) != first) fail("save, load, save differ");
  }
  if (!load(m, open_bytes, name)) fail("the open configuration does not load back");
}

inline void fit_set(TVEXOR_98_main& m, const std::vector<std::uint8_t>& bytes, fps_form form) {
  const auto before = m.configuration_bytes(program_object_version, "x.vx2");
  std::string error;
  if (!apply_fit_parameter_set(m, bytes, form, &error)) {
    if (error.empty()) fail("a refused set has no message");
    if (m.configuration_bytes(program_object_version, "x.vx2") != before) fail("a refused set changed the configuration");
    return;
  }
  if (!load(m, before, "x.vx2")) fail("the open configuration does not load back");
}

}  // namespace configuration_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace configuration_fuzz;
  fuzz_support::fuzz_input in(data, size);
  const unsigned reader = in.pick() % 5;
  const std::vector<std::uint8_t> bytes = in.rest_bytes();
  switch (reader) {
    case 0: {
      static std::vector<std::uint8_t> open_engine;
      configuration(engine(), open_engine, bytes, "fuzz.vx2");
      break;
    }
    case 1: {
      static std::vector<std::uint8_t> open_designer;
      configuration(designer(), open_designer, bytes, "fuzz.oqd");
      break;
    }
    case 2: fit_set(engine(), bytes, fps_form::fps); break;
    case 3: fit_set(engine(), bytes, fps_form::fp2); break;
    default: fit_set(engine(), bytes, fps_form::fp98); break;
  }
  file_object_version = program_object_version;
  message_board().clear();
  return 0;
}
