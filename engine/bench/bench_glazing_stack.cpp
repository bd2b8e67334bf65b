// Speed of one NFRC / ISO 15099 solution of a triple glazing computed from a
// real layer stack of a designer configuration: 3 mm float glass (n 1.52,
// k 2e-6), 12.7 mm argon gaps; the glazing model reads the optics through
// the engine's stack adapter (106 whole-stack evaluations with intensity
// flows per solver run, on top of the thermal iteration). Compare with
// BM_iso15099_*_triple_glazing, the thermal model on closed-form optics.
//
// BM_gap_*: a double glazing of 4 mm panes around a 16 mm argon gap, one
// pane coated on its gap side (oxide 30 nm, silver 12 nm, oxide 40 nm). Its
// gap quantities read the panes either side of the gap: "g" (the whole stack
// and three pane grids over the DIN 67507 points), "U" (four surfaces' normal
// emissivities over 30 points each), "Front pane absorption" (the whole
// stack and two pane grids over 20 points). `grid` runs them through the
// stack's grid calls; `point_by_point` computes the panes point by point
// through the plain interface (the whole stack still by its grid call).

#include <benchmark/benchmark.h>

#include <complex>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>

#include "core/message_board.h"
#include "engine/pallax_unit.h"
#include "integral_quantities/int_quant_thermal.h"
#include "integral_quantities/int_quant_unit.h"
#include "layers/layer_controller_unit.h"
#include "layers/layer_stack_list_unit.h"
#include "optical_constants/nv_gas_unit.h"
#include "simulation/tests/constant_material_stack.h"

namespace {

template <class Q>
void run_real_triple_glazing(benchmark::State& state, const char* type_name) {
  const auto dir = std::filesystem::temp_directory_path() / ("glazing_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
  show_error_message_popups = false;
  {
    TPallax_designer designer;
    constant_material glass("Float glass", std::complex<double>(1.52, 2e-6) * std::complex<double>(1.52, 2e-6));
    nv_gas argon("Argon gap");
    argon.c_air = 0.0f;
    argon.c_argon = 100.0f;
    argon.density = 1.699f;
    Tlayer_controller& stack = *designer.stacks->stack(0);
    std::unique_ptr<generic_layer> top = std::move(stack.the_list.back());
    stack.the_list.pop_back();
    for (int p = 0; p < 3; ++p) {
      if (p > 0) {
        add_layer<thick_layer>(stack, glass, 1.27f);
        static_cast<simple_layer*>(stack.the_list.back().get())->df_ptr = &argon;
      }
      add_layer<thick_layer>(stack, glass, 0.3f);
    }
    stack.the_list.push_back(std::move(top));
    auto* q = dynamic_cast<Q*>(designer.int_quants->new_item(type_name));
    for (int i = 1; i <= 103; ++i) q->set_emissivity(i, 0.84f);
    for (auto _ : state) {
      q->compute();
      benchmark::DoNotOptimize(q->thevalue);
    }
    if (!q->valid_result) state.SkipWithError("no valid result");
    state.counters["passes_last_run"] = q->passes;
  }
  std::filesystem::remove_all(dir);
}

void BM_iso15099_u_factor_real_triple_stack(benchmark::State& state) {
  run_real_triple_glazing<nfrc_ufactor>(state, "NFRC U-value");
}
void BM_iso15099_shgc_real_triple_stack(benchmark::State& state) {
  run_real_triple_glazing<nfrc_shgc>(state, "NFRC SHGC");
}

// A spectrum's stack with the panes' grid call of the plain interface
// (point by point); every other call goes to the stack itself.
struct point_by_point_stack : iq_layer_stack {
  iq_layer_stack& s;
  explicit point_by_point_stack(iq_layer_stack& stack) : s(stack) {}
  void clear_flip_stack() override { s.clear_flip_stack(); }
  bool prepare_layer_list_new() override { return s.prepare_layer_list_new(); }
  int thick_layer_count() const override { return s.thick_layer_count(); }
  bool thick_layer_is_gas(int j) const override { return s.thick_layer_is_gas(j); }
  void prepare_wavenumber(float wavenumber) override { s.prepare_wavenumber(wavenumber); }
  void compute_r_t(float wavenumber, float angle, int polarisation, float& r, float& t) override {
    s.compute_r_t(wavenumber, angle, polarisation, r, t);
  }
  void compute_r_t_grid(std::span<const float> wavenumbers, float angle, int polarisation, float* r,
                        float* t) override {
    s.compute_r_t_grid(wavenumbers, angle, polarisation, r, t);
  }
  void compute_partial_r_t(int first, int last, float wavenumber, float angle, int polarisation, float& r,
                           float& t) override {
    s.compute_partial_r_t(first, last, wavenumber, angle, polarisation, r, t);
  }
  int layer_count() const override { return s.layer_count(); }
  layer_entry layer(int j) const override { return s.layer(j); }
  gas_state gas_properties(int j, bool iso52022, float T) const override { return s.gas_properties(j, iso52022, T); }
};

struct point_by_point_spectrum : iq_spectrum {
  iq_spectrum& s;
  point_by_point_stack stack;
  explicit point_by_point_spectrum(iq_spectrum& spectrum) : s(spectrum), stack(*spectrum.layer_stack()) {}
  std::string name() const override { return s.name(); }
  float interpol(float wavenumber) const override { return s.interpol(wavenumber); }
  float experiment_interpol(float wavenumber) const override { return s.experiment_interpol(wavenumber); }
  iq_layer_stack* layer_stack() override { return &stack; }
};

void run_coated_double_glazing(benchmark::State& state, const char* type_name, bool point_by_point) {
  const auto dir = std::filesystem::temp_directory_path() / ("glazing_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
  show_error_message_popups = false;
  {
    TPallax_designer designer;
    auto sq = [](std::complex<double> n) { return n * n; };
    constant_material glass("Float glass", sq({1.52, 2e-6}));
    constant_material oxide("Oxide", sq({2.05, 0.01}));
    constant_material silver("Silver", sq({0.12, 3.5}));
    nv_gas argon("Argon gap");
    argon.c_air = 0.0f;
    argon.c_argon = 100.0f;
    argon.density = 1.699f;
    Tlayer_controller& stack = *designer.stacks->stack(0);
    std::unique_ptr<generic_layer> top = std::move(stack.the_list.back());
    stack.the_list.pop_back();
    add_layer<thick_layer>(stack, glass, 0.4f);
    add_layer<thick_layer>(stack, glass, 1.6f);
    static_cast<simple_layer*>(stack.the_list.back().get())->df_ptr = &argon;
    add_layer<thin_film>(stack, oxide, 30e-7f);
    add_layer<thin_film>(stack, silver, 12e-7f);
    add_layer<thin_film>(stack, oxide, 40e-7f);
    add_layer<thick_layer>(stack, glass, 0.4f);
    stack.the_list.push_back(std::move(top));
    integral_quantity* q = designer.int_quants->new_item(type_name);
    iq_spectrum* spectrum = q->the_spectrum_object;
    point_by_point_spectrum slow(*spectrum);
    if (point_by_point) q->the_spectrum_object = &slow;
    for (auto _ : state) {
      q->compute();
      benchmark::DoNotOptimize(q->thevalue);
    }
    if (!q->valid_result) state.SkipWithError("no valid result");
    q->the_spectrum_object = spectrum;
  }
  std::filesystem::remove_all(dir);
}

void BM_gap_g_grid(benchmark::State& state) { run_coated_double_glazing(state, "g", false); }
void BM_gap_g_point_by_point(benchmark::State& state) { run_coated_double_glazing(state, "g", true); }
void BM_gap_u_grid(benchmark::State& state) { run_coated_double_glazing(state, "U", false); }
void BM_gap_u_point_by_point(benchmark::State& state) { run_coated_double_glazing(state, "U", true); }
void BM_gap_front_pane_absorption_grid(benchmark::State& state) {
  run_coated_double_glazing(state, "Front pane absorption", false);
}
void BM_gap_front_pane_absorption_point_by_point(benchmark::State& state) {
  run_coated_double_glazing(state, "Front pane absorption", true);
}

}  // namespace

BENCHMARK(BM_gap_g_grid)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_gap_g_point_by_point)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_gap_u_grid)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_gap_u_point_by_point)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_gap_front_pane_absorption_grid)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_gap_front_pane_absorption_point_by_point)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_iso15099_u_factor_real_triple_stack)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_iso15099_shgc_real_triple_stack)->Unit(benchmark::kMicrosecond);
