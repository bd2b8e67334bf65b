// Speed of one NFRC / ISO 15099 solution of a triple glazing computed from a
// real layer stack of a designer configuration: 3 mm float glass (n 1.52,
// k 2e-6), 12.7 mm argon gaps; the glazing model reads the optics through
// the engine's stack adapter (106 whole-stack evaluations with intensity
// flows per solver run, on top of the thermal iteration). Compare with
// BM_iso15099_*_triple_glazing, the thermal model on closed-form optics.

#include <benchmark/benchmark.h>

#include <complex>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "core/message_board.h"
#include "engine/pallax_unit.h"
#include "integral_quantities/int_quant_thermal.h"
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

}  // namespace

BENCHMARK(BM_iso15099_u_factor_real_triple_stack)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_iso15099_shgc_real_triple_stack)->Unit(benchmark::kMicrosecond);
