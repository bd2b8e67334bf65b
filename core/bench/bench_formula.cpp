// Cost of one evaluation of a typical parameter formula, and of parsing it.
#include <benchmark/benchmark.h>

#include "core/equation.h"

namespace {

// A slave-parameter formula of 12 nodes: two master parameters, the
// argument, a constant, a function and all four arithmetic operators.
constexpr const char* typical_formula = "THICK*X^2+SQRT(X)-RATIO/3*C1";

void prepare_masters() {
  equation::set_no_masters(2);
  equation::master_name[1] = "thick";
  equation::master_value[1] = 105.5f;
  equation::master_name[2] = "ratio";
  equation::master_value[2] = 0.75f;
  equation::c1 = 2.0f;
}

void BM_FormulaEvaluate(benchmark::State& state) {
  prepare_masters();
  equation::formula_ptr tree = equation::FunktionsAnalyse(typical_formula);
  double x = 1.25;
  for (auto _ : state) {
    const equation::formula_result r = equation::FunktionsBerechnung(tree.get(), x);
    benchmark::DoNotOptimize(r);
    x += 1e-9;
  }
  state.counters["nodes"] = static_cast<double>(tree->node_count());
}
BENCHMARK(BM_FormulaEvaluate);

void BM_FormulaEvaluateStrict(benchmark::State& state) {
  prepare_masters();
  equation::formula_ptr tree = equation::FunktionsAnalyse(typical_formula);
  double x = 1.25;
  for (auto _ : state) {
    const equation::formula_result r = equation::FunktionsBerechnungImproved(tree.get(), x);
    benchmark::DoNotOptimize(r);
    x += 1e-9;
  }
}
BENCHMARK(BM_FormulaEvaluateStrict);

void BM_FormulaParse(benchmark::State& state) {
  prepare_masters();
  for (auto _ : state) {
    equation::formula_ptr tree = equation::FunktionsAnalyse(typical_formula);
    benchmark::DoNotOptimize(tree.get());
  }
}
BENCHMARK(BM_FormulaParse);

}  // namespace
