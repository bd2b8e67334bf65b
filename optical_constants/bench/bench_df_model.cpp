// Cost of recomputing a dielectric function model of five terms on a
// 1000-point grid (the hot path of every fit evaluation that touches a
// model), and of reading a material at a wavenumber.

#include <benchmark/benchmark.h>

#include "optical_constants/dielectric_model.h"
#include "optical_constants/susceptibility_background.h"
#include "optical_constants/susceptibility_brendel.h"
#include "optical_constants/susceptibility_free_carrier.h"
#include "optical_constants/susceptibility_harmonic.h"

namespace {

// Background, Drude, two harmonic oscillators and a fifth term: Tauc-Lorentz
// (closed form) or a Kim oscillator (whose damping costs an exponential per
// point and dominates the sum).
void fill_model(nv_df_model& m, bool with_kim) {
  m.set_range(300, 2500, 1000, spec_unit_type::nanometer);
  auto& list = *m.suscept_list;
  list.grid_row = 0;
  list.new_term("Dielectric background");
  list.new_term("Drude model");
  list.new_term("Harmonic oscillator");
  list.new_term("Harmonic oscillator");
  list.new_term(with_kim ? "Kim oscillator" : "Tauc-Lorentz model");
}

void BM_df_model_recalc_5_terms_1000_points(benchmark::State& state) {
  nv_df_model m("bench");
  fill_model(m, state.range(0) != 0);
  for (auto _ : state) {
    m.suscept_list->data_changed = true;
    m.update_data();
    benchmark::DoNotOptimize(m.real_data.data());
  }
  // items: term-points (five terms on 1000 points)
  state.SetItemsProcessed(state.iterations() * 5 * 1000);
}
BENCHMARK(BM_df_model_recalc_5_terms_1000_points)->Arg(0)->Arg(1)->ArgName("kim");

void BM_material_interpol(benchmark::State& state) {
  nv_df_model m("bench");
  fill_model(m, false);
  m.recalc();
  float wn = 4000.0f;
  for (auto _ : state) {
    float re, im;
    m.interpol(wn, re, im);
    benchmark::DoNotOptimize(re);
    benchmark::DoNotOptimize(im);
    wn = wn < 30000.0f ? wn + 7.0f : 4000.0f;
  }
}
BENCHMARK(BM_material_interpol);

}  // namespace
