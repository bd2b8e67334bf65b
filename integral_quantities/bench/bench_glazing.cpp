// Speed of one NFRC / ISO 15099 solution of a triple glazing (3 mm panes,
// 12.7 mm argon gaps, uncoated faces 0.84), in microseconds per solution:
// the U-factor (no sun, so no optics: radiosity matrix of order 8 inverted
// once, then about 5 passes that take the coefficients of the current face
// temperatures and solve the panes' balance exactly, to 0.0001 K) and the
// SHGC (the solar optics over the 106 ASTM E891 points once, then a dark and
// a sunlit solver run of about 6 passes each, the second from the first's
// temperatures). The optics come from a closed-form stack (flat spectra), so
// the figures are those of the thermal model plus this stack's own optics.
//
// One pinned core, 8 engineers building (load 25-29): U 38.4 -> 3.3 us, SHGC
// 76.2 -> 28.2 us (relaxation over 43-45 passes and the optics twice before).
// What limits the SHGC now: this test stack's optics (a partial-stack
// combination per gap and point, about 60 %), then the 12 passes (gas
// properties, the Nusselt correlations' exp/log, radiosity product, about
// 0.5 us each). Floor: one optics evaluation plus those passes.
#include <benchmark/benchmark.h>

#include <cmath>

#include "integral_quantities/color.h"
#include "integral_quantities/int_quant_thermal.h"

namespace {

struct bench_triple_stack : iq_layer_stack {
  // Entries: room halfspace, glass, gas, glass, gas, glass, exterior halfspace.
  static constexpr double r = 0.0426, ti = 0.9;
  int thick_layer_count() const override { return 5; }
  bool thick_layer_is_gas(int j) const override { return j % 2 == 1; }
  int layer_count() const override { return 7; }
  layer_entry layer(int j) const override {
    layer_entry e;
    e.simple = true;
    if (j == 0 || j == 6) return e;
    e.coherent = false;
    e.thick_index = j - 1;
    e.gas = (j - 1) % 2 == 1;
    e.thickness = e.gas ? 1.27f : 0.3f;
    e.material_name = e.gas ? "Argon" : "Glass";
    return e;
  }
  gas_state gas_properties(int j, bool, float T) const override {
    gas_state s;
    if ((j - 1) % 2 != 1) return s;
    s.density = static_cast<float>(101325.0 * 39.948 / (8314.462618 * T));
    s.thermal_conductivity = static_cast<float>(2.285e-3 + 5.149e-5 * T);
    s.dynamic_viscosity = static_cast<float>(3.379e-6 + 6.451e-8 * T);
    s.specific_heat_capacity = 521.9285f;
    return s;
  }
  // Flat optics: every section reflects r, every pane transmits ti inside.
  struct el {
    double rf, rb, t;
  };
  static el comb(el a, el b) {
    const double d = 1 - a.rb * b.rf;
    return {a.rf + a.t * a.t * b.rf / d, b.rb + b.t * b.t * a.rb / d, a.t * b.t / d};
  }
  el part(int first, int last) const {
    el e{r, r, 1 - r};
    for (int j = last - 1; j >= first; --j) e = comb(comb(e, {0, 0, j % 2 == 1 ? 1.0 : ti}), {r, r, 1 - r});
    return e;
  }
  void compute_r_t(float wn, float angle, int pol, float& R, float& T) override {
    compute_partial_r_t(0, 5, wn, angle, pol, R, T);
  }
  void compute_partial_r_t(int first, int last, float, float angle, int, float& R, float& T) override {
    const el e = part(first, last);
    R = static_cast<float>(angle < 90 ? e.rf : e.rb);
    T = static_cast<float>(e.t);
  }
  double net_flow(int k) const override {
    const el ext = part(k + 1, 5), room = part(0, k);
    return ext.t / (1 - ext.rb * room.rf) * (1 - room.rf);
  }
};

struct bench_spectrum : iq_spectrum {
  iq_layer_stack* stack = nullptr;
  std::string name() const override { return "triple"; }
  float interpol(float) const override { return 0.7f; }
  float experiment_interpol(float) const override { return 0.7f; }
  iq_layer_stack* layer_stack() override { return stack; }
};

template <class Q>
void run_glazing(benchmark::State& state) {
  ensure_color_factors();
  bench_triple_stack stack;
  bench_spectrum spectrum;
  spectrum.stack = &stack;
  Q q;
  for (int i = 1; i <= 103; ++i) q.set_emissivity(i, 0.84f);
  q.the_spectrum_object = &spectrum;
  int passes = 0;
  for (auto _ : state) {
    q.compute();
    benchmark::DoNotOptimize(q.thevalue);
    passes = q.passes;
  }
  if (!q.valid_result) state.SkipWithError("no valid result");
  state.counters["passes_last_run"] = passes;
}

void BM_iso15099_u_factor_triple_glazing(benchmark::State& state) { run_glazing<nfrc_ufactor>(state); }
void BM_iso15099_shgc_triple_glazing(benchmark::State& state) { run_glazing<nfrc_shgc>(state); }

}  // namespace

BENCHMARK(BM_iso15099_u_factor_triple_glazing)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_iso15099_shgc_triple_glazing)->Unit(benchmark::kMicrosecond);
