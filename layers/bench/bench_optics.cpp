// Speed of the optics kernels on a glazing-like stack: a 4 mm glass pane
// (incoherent) carrying 10 coherent absorbing films, 1000 wavenumbers from
// 4000 to 40000 1/cm, s and p, at 0 and 60 degrees. The counter
// "ns_per_layer_point_pol" is the time per layer (11: the pane and the films),
// spectral point and polarisation.
//
// Arithmetic limit of one layer step, counted in floating-point operations
// (a complex multiply is 4 mul + 2 add, a complex add 2 add):
// - shared by s and p (one scalar pass): admittance q and eta_p about 17 ops,
//   2 square roots and 2 divisions; phase factor exp(-a)(cos b + i sin b) by
//   polynomials about 75 ops, Phi^2 6 ops: about 100 ops;
// - per polarisation: Fresnel coefficient 15 ops and a division, tau, tau',
//   rho' 3, X = R Phi^2 and rho' X 12, D and its reciprocal 7 and a division,
//   R_AB 20, R_BA 26, T_AB and T_BA 36: about 120 ops and 2 divisions.
// Per layer, point and polarisation that is about 170 ops and 3 divisions or
// roots. One core issues 2 multiplies and 2 adds per cycle, each on two packed
// doubles (s and p side by side): at most 8 ops per cycle, with the scalar
// shared part at 4 per cycle; about (100/4 + 120/4) / 2 = 28 cycles per layer
// and polarisation, and the dependency chain R_AB -> D -> 1/D -> R_AB (about
// 46 cycles per layer, both polarisations in one chain) gives 23. At 3 GHz the
// limit is therefore about 8 to 9 ns per layer, point and polarisation.
// Measured (one core with taskset, best and median of 5 repetitions of 0.5 s,
// on a shared 8-core machine; callgrind instructions per point for s and p):
//   compact kernel, s and p per call      32 ns          5900 instructions
//   compact kernel, one call per pol.     38 to 40 ns    7300 (both calls)
//   compute_r_t, one call per pol.        32 to 36 ns    8200 (both calls)
//   batch, compact kernel, SSE2 / AVX2    21 / 11.7 to 12.1 ns    5200 / 2160
//   batch, compute_r_t,    SSE2 / AVX2    17.5 / 8.7 to 9.0 ns    5080 / 2100
// The batch entries (layers/batch_kernel.h) hold neighbouring points of the
// grid in the lanes of a vector, so that the shared part (admittances, phase
// factors) is vectorised too and two (SSE2) or four (AVX2) independent
// recursions overlap. With four lanes the same count gives 340 ops per layer
// and point at 8 per cycle, about 21 cycles per layer and polarisation (the
// ten divisions and roots per layer and four points run on their own unit at
// about 10 cycles); at 3 GHz about 7 ns. The AVX2 batch runs at about 1.3
// (compute_r_t) and 1.7 (compact kernel) times that. Before the batch entries
// the per-point figures were 34, 42 and 42 ns.

#include <benchmark/benchmark.h>

#include <complex>
#include <vector>

#include "layers/batch_kernel.h"
#include "layers/coherent_kernel.h"
#include "layers/computational_layer.h"
#include "layers/stack_kernel.h"

namespace {

using namespace layers;

constexpr int points = 1000;
constexpr int layer_count = 11;

computational_layer make(std::complex<double> n, double thickness, int type = simple_layer_type,
                         bool coherent = true) {
  computational_layer L;
  const std::complex<double> eps = n * n;
  L.re_epsilon = static_cast<float>(eps.real());
  L.im_epsilon = static_cast<float>(eps.imag());
  L.thickness = thickness;
  L.type_id = type;
  L.coherent = coherent;
  return L;
}

// Computational order: exit air, pane, films, entrance air.
std::vector<computational_layer> glazing() {
  std::vector<computational_layer> L;
  L.push_back(make(1.0, 0.0, halfspace_type));
  L.push_back(make({1.52, 2e-7}, 0.4, thick_layer_type, false));
  const std::complex<double> films[] = {{2.05, 0.01}, {1.46, 0.001}, {0.12, 3.2}, {2.3, 0.02}, {1.38, 0.0005},
                                        {2.05, 0.01}, {0.2, 2.5},    {1.46, 0.001}, {2.3, 0.02}, {1.65, 0.003}};
  const double thickness_nm[] = {35, 80, 12, 45, 95, 30, 8, 60, 40, 85};
  for (int i = 0; i < 10; ++i) L.push_back(make(films[i], thickness_nm[i] * 1e-7));
  L.push_back(make(1.0, 0.0, halfspace_type));
  return L;
}

void set_counter(benchmark::State& state) {
  state.counters["ns_per_layer_point_pol"] = benchmark::Counter(
      layer_count * points * 2, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

float wavenumber_at(int i) { return 4000.0f + 36000.0f * static_cast<float>(i) / (points - 1); }

// Compact kernel, s and p from one pass per point.
void BM_plain_multilayer_sp(benchmark::State& state) {
  const auto layers = glazing();
  optics_workspace ws;
  const float angle = static_cast<float>(state.range(0));
  for (auto _ : state) {
    for (int i = 0; i < points; ++i) {
      const sp_results r = plain_multilayer_calculation_sp(layers, ws, wavenumber_at(i), angle);
      benchmark::DoNotOptimize(r);
    }
  }
  set_counter(state);
}
BENCHMARK(BM_plain_multilayer_sp)->Arg(0)->Arg(60);

// Compact kernel, one call per polarisation.
void BM_plain_multilayer(benchmark::State& state) {
  const auto layers = glazing();
  optics_workspace ws;
  const float angle = static_cast<float>(state.range(0));
  for (auto _ : state) {
    for (int i = 0; i < points; ++i)
      for (std::uint8_t pol = 0; pol < 2; ++pol) {
        float r, t;
        plain_multilayer_calculation(layers, ws, wavenumber_at(i), angle, pol, r, t);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(t);
      }
  }
  set_counter(state);
}
BENCHMARK(BM_plain_multilayer)->Arg(0)->Arg(60);

// Main engine path: coherent parts by the amplitude recursion, chained through the pane.
void BM_compute_r_t(benchmark::State& state) {
  computational_list list;
  list.simple_layer_list = glazing();
  cut_into_parts(list);
  const float angle = static_cast<float>(state.range(0));
  for (auto _ : state) {
    for (int i = 0; i < points; ++i)
      for (std::uint8_t pol = 0; pol < 2; ++pol) {
        float r, t;
        compute_r_t(list, wavenumber_at(i), angle, pol, r, t);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(t);
      }
  }
  set_counter(state);
}
BENCHMARK(BM_compute_r_t)->Arg(0)->Arg(60);

// The materials' values of the whole grid, as the stack's preparation fills them.
spectral_inputs grid_inputs(const std::vector<computational_layer>& layers) {
  spectral_inputs in;
  in.resize(layers.size(), points);
  for (int i = 0; i < points; ++i) in.take(layers, static_cast<std::size_t>(i), wavenumber_at(i));
  return in;
}

// Compact kernel, the whole grid in one call (neighbouring points in vector lanes).
void BM_plain_multilayer_batch(benchmark::State& state) {
  const auto layers = glazing();
  const spectral_inputs in = grid_inputs(layers);
  std::vector<sp_results> out(points);
  optics_workspace ws;
  const float angle = static_cast<float>(state.range(0));
  const batch_width width = state.range(1) ? batch_width::best : batch_width::sse2;
  for (auto _ : state) {
    plain_multilayer_calculation_batch(layers, ws, in, angle, out, width);
    benchmark::DoNotOptimize(out.data());
  }
  set_counter(state);
}
BENCHMARK(BM_plain_multilayer_batch)->ArgsProduct({{0, 60}, {0, 1}})->ArgNames({"angle", "best"});

// Main engine path, the whole grid in one call.
void BM_compute_r_t_batch(benchmark::State& state) {
  computational_list list;
  list.simple_layer_list = glazing();
  cut_into_parts(list);
  const spectral_inputs in = grid_inputs(list.simple_layer_list);
  std::vector<sp_results> out(points);
  const float angle = static_cast<float>(state.range(0));
  const batch_width width = state.range(1) ? batch_width::best : batch_width::sse2;
  for (auto _ : state) {
    compute_r_t_batch(list, in, angle, out, width);
    benchmark::DoNotOptimize(out.data());
  }
  set_counter(state);
}
BENCHMARK(BM_compute_r_t_batch)->ArgsProduct({{0, 60}, {0, 1}})->ArgNames({"angle", "best"});

// Films on a glass substrate (a halfspace, so no incoherent layer), 60
// degrees, the whole grid in one call: the time per point and polarisation
// for 0 and 10 films gives the fixed per-point cost and, from the
// difference, the cost per layer, point and polarisation.
void BM_compute_r_t_batch_films_on_substrate(benchmark::State& state) {
  const int films = static_cast<int>(state.range(0));
  computational_list list;
  std::vector<computational_layer> L = glazing();
  list.simple_layer_list.push_back(make(1.52, 0.0, halfspace_type));
  for (int i = 0; i < films; ++i) list.simple_layer_list.push_back(L[static_cast<std::size_t>(2 + i)]);
  list.simple_layer_list.push_back(make(1.0, 0.0, halfspace_type));
  cut_into_parts(list);
  const spectral_inputs in = grid_inputs(list.simple_layer_list);
  std::vector<sp_results> out(points);
  const batch_width width = state.range(1) ? batch_width::best : batch_width::sse2;
  for (auto _ : state) {
    compute_r_t_batch(list, in, 60.0f, out, width);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["ns_per_point_pol"] =
      benchmark::Counter(points * 2, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_compute_r_t_batch_films_on_substrate)->ArgsProduct({{0, 10}, {0, 1}})->ArgNames({"films", "best"});

}  // namespace
