// Cost of summing a model of five terms (background, Drude, harmonic and
// Brendel oscillator, Tauc-Lorentz) on a 1000-point grid, and of single
// term types per grid point.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "optical_constants/susceptibility_background.h"
#include "optical_constants/susceptibility_band_gap.h"
#include "optical_constants/susceptibility_brendel.h"
#include "optical_constants/susceptibility_free_carrier.h"
#include "optical_constants/susceptibility_harmonic.h"

namespace {

std::vector<float> bench_grid(int n) {
  std::vector<float> x(n);
  for (int i = 0; i < n; ++i) x[i] = 400.0f + 25000.0f * i / (n - 1);
  return x;
}

void run_terms(benchmark::State& state, std::vector<std::unique_ptr<susceptibility>>& terms) {
  const std::vector<float> x = bench_grid(1000);
  std::vector<float> re(x.size()), im(x.size());
  for (auto _ : state) {
    std::fill(re.begin(), re.end(), 0.0f);
    std::fill(im.begin(), im.end(), 0.0f);
    for (auto& t : terms) t->add_on_grid(x, re, im);
    benchmark::DoNotOptimize(re.data());
    benchmark::DoNotOptimize(im.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(x.size() * terms.size()));
}

void BM_susceptibility_model_5_terms_1000_points(benchmark::State& state) {
  std::vector<std::unique_ptr<susceptibility>> terms;
  terms.push_back(std::make_unique<dielectric_background>());
  terms.push_back(std::make_unique<drude_model>());
  terms.push_back(std::make_unique<damp_harm_osc>());
  terms.push_back(std::make_unique<brendel_osc>());
  terms.push_back(std::make_unique<tauc_lorentz>());
  run_terms(state, terms);
}
BENCHMARK(BM_susceptibility_model_5_terms_1000_points);

template <class Term>
void BM_susceptibility_term_1000_points(benchmark::State& state) {
  std::vector<std::unique_ptr<susceptibility>> terms;
  terms.push_back(std::make_unique<Term>());
  run_terms(state, terms);
}
BENCHMARK(BM_susceptibility_term_1000_points<drude_model>);
BENCHMARK(BM_susceptibility_term_1000_points<damp_harm_osc>);
BENCHMARK(BM_susceptibility_term_1000_points<brendel_osc>);
BENCHMARK(BM_susceptibility_term_1000_points<kim_osc>);
BENCHMARK(BM_susceptibility_term_1000_points<ojl>);
BENCHMARK(BM_susceptibility_term_1000_points<tauc_lorentz>);

}  // namespace
