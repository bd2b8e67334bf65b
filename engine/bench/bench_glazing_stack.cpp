// Speed of one NFRC / ISO 15099 solution of a triple glazing computed from a
// real layer stack of a designer configuration: 3 mm float glass (n 1.52,
// k 2e-6), 12.7 mm argon gaps; the glazing model reads the optics through
// the engine's stack adapter (106 whole-stack evaluations with intensity
// flows once per SHGC, none for the U-factor, on top of the thermal
// iteration). Compare with BM_iso15099_*_triple_glazing, the thermal model
// on closed-form optics; `point_by_point` computes that stack point by point.
// Figures in microseconds per solution. One pinned core, 8 engineers
// building (load 25-29): SHGC 95.1 -> 33.3 us, U 52.9 -> 10.0 us. The SHGC
// now spends about a third in the batch kernel's one grid call with flows,
// a quarter in preparing and walking the stack (layer list, layer entries,
// their type checks), a sixth in the 12 thermal passes; its floor is that
// grid call plus the walk, about 20 us on this machine.
//
// BM_gap_*: a double glazing of 4 mm panes around a 16 mm argon gap, one
// pane coated on its gap side (oxide 30 nm, silver 12 nm, oxide 40 nm). Its
// gap quantities read the panes either side of the gap: "g" (the whole stack
// and three pane grids over the DIN 67507 points), "U" (four surfaces' normal
// emissivities over 30 points each), "Front pane absorption" (the whole
// stack and two pane grids over 20 points). `grid` runs them through the
// stack's grid calls; `point_by_point` computes the panes point by point
// through the plain interface (the whole stack still by its grid call).
// The quantities that read the solar flow through the gap take the whole
// stack with its flows: "g (EN 410)" (EN 410 table), "NFRC SHGC" (the
// ASTM E891 points, on top of the ISO 15099 solution) and "g_tot
// (ISO52022-3)" (ISO 9050 table, twice per solution); their
// `point_by_point` computes that stack point by point as well.

#include <benchmark/benchmark.h>

#include <complex>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>

#include "core/message_board.h"
#include "engine/designer_model.h"
#include "integral_quantities/int_quant_thermal.h"
#include "integral_quantities/integral_quantities.h"
#include "integral_quantities/tests/point_by_point_spectrum.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "optical_constants/gas.h"
#include "simulation/tests/constant_material_stack.h"

namespace {

// A per-run settings and data folder for the designer, removed at the end.
struct bench_home {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("glazing_bench_" + std::to_string(::getpid()));
  bench_home() {
    std::filesystem::create_directories(dir);
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
    show_error_message_popups = false;
  }
  ~bench_home() { std::filesystem::remove_all(dir); }
};

template <class Q>
void run_real_triple_glazing(benchmark::State& state, const char* type_name, bool point_by_point = false) {
  const bench_home home;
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
    iq_spectrum* spectrum = q->the_spectrum_object;
    point_by_point_spectrum slow(*spectrum, true);  // the whole stack with its flows point by point
    if (point_by_point) q->the_spectrum_object = &slow;
    for (auto _ : state) {
      q->compute();
      benchmark::DoNotOptimize(q->thevalue);
    }
    if (!q->valid_result) state.SkipWithError("no valid result");
    state.counters["passes_last_run"] = q->passes;
    q->the_spectrum_object = spectrum;
  }
}

void BM_iso15099_u_factor_real_triple_stack(benchmark::State& state) {
  run_real_triple_glazing<nfrc_ufactor>(state, "NFRC U-value");
}
void BM_iso15099_shgc_real_triple_stack(benchmark::State& state) {
  run_real_triple_glazing<nfrc_shgc>(state, "NFRC SHGC");
}
void BM_iso15099_shgc_real_triple_stack_point_by_point(benchmark::State& state) {
  run_real_triple_glazing<nfrc_shgc>(state, "NFRC SHGC", true);
}

void run_coated_double_glazing(benchmark::State& state, const char* type_name, bool point_by_point) {
  const bench_home home;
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
    point_by_point_spectrum slow(*spectrum, true);  // the panes point by point, the whole stack on its grid
    if (point_by_point) q->the_spectrum_object = &slow;
    for (auto _ : state) {
      q->compute();
      benchmark::DoNotOptimize(q->thevalue);
    }
    if (!q->valid_result) state.SkipWithError("no valid result");
    q->the_spectrum_object = spectrum;
  }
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

void BM_gap_en410_g_grid(benchmark::State& state) { run_coated_double_glazing(state, "g (EN 410)", false); }
void BM_gap_en410_g_point_by_point(benchmark::State& state) {
  run_coated_double_glazing(state, "g (EN 410)", true);
}
void BM_gap_nfrc_shgc_grid(benchmark::State& state) { run_coated_double_glazing(state, "NFRC SHGC", false); }
void BM_gap_nfrc_shgc_point_by_point(benchmark::State& state) {
  run_coated_double_glazing(state, "NFRC SHGC", true);
}
void BM_gap_g_tot_iso52022_grid(benchmark::State& state) {
  run_coated_double_glazing(state, "g_tot (ISO52022-3)", false);
}
void BM_gap_g_tot_iso52022_point_by_point(benchmark::State& state) {
  run_coated_double_glazing(state, "g_tot (ISO52022-3)", true);
}

}  // namespace

BENCHMARK(BM_gap_en410_g_grid)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_gap_en410_g_point_by_point)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_gap_nfrc_shgc_grid)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_gap_nfrc_shgc_point_by_point)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_gap_g_tot_iso52022_grid)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_gap_g_tot_iso52022_point_by_point)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_gap_g_grid)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_gap_g_point_by_point)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_gap_u_grid)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_gap_u_point_by_point)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_gap_front_pane_absorption_grid)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_gap_front_pane_absorption_point_by_point)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_iso15099_u_factor_real_triple_stack)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_iso15099_shgc_real_triple_stack)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_iso15099_shgc_real_triple_stack_point_by_point)->Unit(benchmark::kMicrosecond);
