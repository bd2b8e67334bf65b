// Load time of a realistic configuration and the cost of one recalculation
// (update_data) on it: 8 material models assigned to the layers, 3 stacks of
// 7 layers, 6 spectra of 500 points, 12 fit parameters, final numbers,
// optical functions and views.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "core/file_io.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "engine/engine_model.h"
#include "fitting/final_numbers.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/optical_functions.h"
#include "fitting/master_list.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/layers.h"
#include "optical_constants/material_list.h"
#include "optical_constants/dielectric_model.h"
#include "optical_constants/susceptibility_list.h"
#include "optical_constants/susceptibility_background.h"
#include "optical_constants/susceptibility_free_carrier.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"
#include "views/view_pages.h"

namespace {

// Eight dielectric function models (a background, every other one with a
// Drude term, on a 1024-point grid), each layer of the stacks made of one of
// them; the halfspaces are vacuum.
void build_realistic_configuration(TVEXOR_98_main& m) {
  // Owned by the engine's list of materials; these pointers are kept so that the layers below can
  // be linked to them.
  std::vector<nv_df_model*> materials;
  for (int i = 0; i < 8; ++i) {
    auto* model = dynamic_cast<nv_df_model*>(m.the_df_list->new_item(type_name_df_model));
    model->change_name("material " + std::to_string(i));
    model->set_range(0.0f, 40000.0f, 1024, spec_unit_type::wavenumber);
    nv_susceptibility_controller& terms = *model->suscept_list;
    terms.grid_row = 0;
    // The real part rises with the number, from 2.0 for material 0 to 4.1 for material 7, so that
    // no two materials are alike.
    static_cast<dielectric_background*>(terms.new_term("Dielectric background"))->real_p = 2.0f + 0.3f * i;
    if (i % 2) {
      // Materials 1, 3, 5 and 7 get this term, with omega_p 9000, 11000, 13000 and 15000.
      auto* drude = static_cast<drude_model*>(terms.new_term("Drude model"));
      drude->omega_p = 8000.0f + 1000.0f * i;
      drude->omega_tau = 900.0f;
    }
    // The terms' values were written straight into their fields, so the change is flagged by hand.
    terms.data_changed = true;
    materials.push_back(model);
  }
  for (int k = 0; k < 3; ++k) {
    // A new engine has one stack already; it is used first, and two more are made to give three.
    Tlayer_controller* s = k == 0 ? m.stacks->stack(0) : m.stacks->new_layer_stack();
    for (int j = 0; j < 5; ++j) {
      s->grid_row = 2;
      auto* layer = dynamic_cast<simple_layer*>(s->new_item(j % 2 ? "Thin film" : "Thick layer"));
      // The index runs on through the stacks: stack 0 takes materials 0 to 4, stack 1 takes 5, 6,
      // 7, 0, 1 and stack 2 takes 2 to 6, so every material is in use.
      layer->df_ptr = dynamic_cast<dielectric_function_link*>(
          static_cast<vexor_object*>(materials[static_cast<std::size_t>((k * 5 + j) % 8)]));
      // Thicknesses are in cm: the films are 60 nm (j = 1) and 180 nm (j = 3), the thick layers 1
      // mm.
      layer->thickness = j % 2 ? 60e-7f * static_cast<float>(j) : 0.1f;
    }
  }
  // Five are added to the one a new engine has; the loop below runs over the count and so sets up
  // that first one too.
  for (int i = 0; i < 5; ++i) m.the_spectra->new_item("R,T,ATR");
  for (int i = 0; i < m.the_spectra->count(); ++i) {
    TSpectrum_simulation* sp = m.the_spectra->spectrum(i);
    sp->set_range(300.0f, 2500.0f, 500, spec_unit_type::nanometer);
    // Six spectra over three stacks give each stack two.
    sp->layer_stack = m.stacks->stack(i % 3);
  }
  for (int i = 0; i < 6; ++i) m.masters->create_master_parameter("m" + std::to_string(i), 0.1f * i, 3);
  for (int i = 0; i < 6; ++i) m.the_fit_parameters->new_fit_parameter(4, i, -1, -1, 1);
  for (int i = 0; i < 6; ++i) m.the_fit_parameters->new_fit_parameter(2, 1 + i, -1, -1, 1);
  for (int i = 0; i < 4; ++i) {
    final_number* n = m.final_numbers->new_user_function();
    // The formulas run from FP(1)*2 to FP(4)*2, so the final numbers depend on the first four fit
    // parameters made above.
    n->formula = "FP(" + std::to_string(i + 1) + ")*2";
    m.the_functions->new_function("global(fit deviation)");
  }
  m.views->new_item("View list");
  m.update_data();
}

// Builds the configuration once in an engine of its own and keeps only the saved file; the
// benchmarks load that file into engines of their own.
struct fixture {
  std::string file;
  fixture() {
    // The process number keeps the folders of benchmark programs running at the same time apart.
    const auto dir = std::filesystem::temp_directory_path() / ("engine_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
    // Nobody answers a message window in a benchmark run. This and the two folder variables above
    // are set before the first engine is made.
    show_error_message_popups = false;
    file = (dir / "realistic.vx2").string();
    TVEXOR_98_main m;
    build_realistic_configuration(m);
    m.save_configuration_file(file);
  }
  // The folder goes when the program ends.
  ~fixture() {
    // With an error code remove_all reports a failure instead of throwing, which must not happen
    // in a destructor.
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(file).parent_path(), ec);
  }
};

// The static object is made on the first call, so the build is paid once and outside the timed
// loops, whichever benchmark runs first.
const fixture& the_fixture() {
  static fixture f;
  return f;
}

}  // namespace

// One engine loads the file again and again, so from the second pass on the time includes
// replacing the configuration loaded before.
static void BM_configuration_load(benchmark::State& state) {
  const fixture& f = the_fixture();
  TVEXOR_98_main m;
  for (auto _ : state) {
    if (!m.load_configuration_file(f.file)) state.SkipWithError("load failed");
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(f.file));
}
BENCHMARK(BM_configuration_load)->Unit(benchmark::kMillisecond);

// The load is done before the loop and is not timed. Nothing is changed between passes, so this is
// the cost of a recalculation on unchanged input.
static void BM_configuration_update_data(benchmark::State& state) {
  const fixture& f = the_fixture();
  TVEXOR_98_main m;
  if (!m.load_configuration_file(f.file)) state.SkipWithError("load failed");
  for (auto _ : state) m.update_data();
  state.counters["spectra"] = m.the_spectra->count();
}
BENCHMARK(BM_configuration_update_data)->Unit(benchmark::kMillisecond);
