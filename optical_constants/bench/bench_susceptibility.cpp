// Cost of summing a model of five terms (background, Drude, harmonic and
// Brendel oscillator, Tauc-Lorentz) on a 1000-point grid, and of single
// term types per grid point; items are term-points. The terms' exponential
// against the C library's over the arguments of the OJL tails; items are
// exponentials.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "optical_constants/susceptibility_background.h"
#include "optical_constants/susceptibility_band_gap.h"
#include "optical_constants/susceptibility_brendel.h"
#include "optical_constants/susceptibility_free_carrier.h"
#include "optical_constants/susceptibility_harmonic.h"
#include "optical_constants/term_grid_loops.h"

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
// Reference for the Drude and harmonic terms: a plain double loop of the same
// formula, chi = wp^2 / ((wto^2 - nu^2) - i nu tau), on the same grid (no
// Single rounding of the divisor, no zero-divisor rule).
void BM_plain_double_loop_lorentz_1000_points(benchmark::State& state) {
  const std::vector<float> x = bench_grid(1000);
  std::vector<float> re(x.size()), im(x.size());
  const double wp_2 = 1000.0 * 1000.0, wto_2 = 500.0 * 500.0, tau = 50.0;
  for (auto _ : state) {
    std::fill(re.begin(), re.end(), 0.0f);
    std::fill(im.begin(), im.end(), 0.0f);
    benchmark::DoNotOptimize(re.data());
    for (std::size_t k = 0; k < x.size(); ++k) {
      const double nu = x[k];
      const double r2 = wto_2 - nu * nu, i2 = -nu * tau;
      const double m = r2 * r2 + i2 * i2;
      re[k] += static_cast<float>(wp_2 * r2 / m);
      im[k] += static_cast<float>(-wp_2 * i2 / m);
    }
    benchmark::DoNotOptimize(re.data());
    benchmark::DoNotOptimize(im.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(x.size()));
}
BENCHMARK(BM_plain_double_loop_lorentz_1000_points);

// Reference for the Tauc-Lorentz term: a plain double loop of its formula,
// Im chi = A^2 E0 C (nu - Eg)^2 / (nu ((nu^2 - E0^2)^2 + nu^2 C^2)) above the
// gap, on the same grid, with the term's default parameters (one division, no
// Single rounding of the divisor). The term's grid loop computes every point
// without a branch and takes or drops it, two double divisions per point
// (/nu, /divisor, as its calc), several points per instruction: what limits
// both is the divider's throughput.
void BM_plain_double_loop_tauc_lorentz_1000_points(benchmark::State& state) {
  const std::vector<float> x = bench_grid(1000);
  std::vector<float> re(x.size()), im(x.size());
  const double a = 10.0, e0 = 15000.0, c = 500.0, eg = 10000.0;
  for (auto _ : state) {
    std::fill(re.begin(), re.end(), 0.0f);
    std::fill(im.begin(), im.end(), 0.0f);
    benchmark::DoNotOptimize(re.data());
    for (std::size_t k = 0; k < x.size(); ++k) {
      const double nu = x[k];
      if (nu > eg) {
        const double w = nu * nu - e0 * e0;
        im[k] += static_cast<float>(a * a * e0 * c * (nu - eg) * (nu - eg) / (nu * (w * w + nu * nu * c * c)));
      }
    }
    benchmark::DoNotOptimize(re.data());
    benchmark::DoNotOptimize(im.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(x.size()));
}
BENCHMARK(BM_plain_double_loop_tauc_lorentz_1000_points);

BENCHMARK(BM_susceptibility_term_1000_points<drude_model>);
BENCHMARK(BM_susceptibility_term_1000_points<damp_harm_osc>);
BENCHMARK(BM_susceptibility_term_1000_points<brendel_osc>);
BENCHMARK(BM_susceptibility_term_1000_points<kim_osc>);
BENCHMARK(BM_susceptibility_term_1000_points<ojl>);
BENCHMARK(BM_susceptibility_term_1000_points<tauc_lorentz>);

// Arguments x/gamma of the OJL tails below a gap at 20000/cm, tail width 150.
std::vector<double> exp_arguments() {
  std::vector<double> a(1000);
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = (400.0 + 20.0 * static_cast<double>(i) - 20000.0) / 150.0;
  return a;
}

void BM_term_exp_1000_points(benchmark::State& state) {
  const std::vector<double> a = exp_arguments();
  std::vector<double> e(a.size());
  for (auto _ : state) {
    term_exp_on_grid(a.data(), e.data(), a.size());
    benchmark::DoNotOptimize(e.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(a.size()));
}
BENCHMARK(BM_term_exp_1000_points);

void BM_library_exp_1000_points(benchmark::State& state) {
  const std::vector<double> a = exp_arguments();
  std::vector<double> e(a.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < a.size(); ++i) e[i] = std::exp(a[i]);
    benchmark::DoNotOptimize(e.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(a.size()));
}
BENCHMARK(BM_library_exp_1000_points);

}  // namespace
