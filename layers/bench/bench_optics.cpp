// Speed of the optics kernels on a glazing-like stack: a 4 mm glass pane
// (incoherent) carrying 10 coherent absorbing films, 1000 wavenumbers from
// 4000 to 40000 1/cm, s and p, at 0 and 60 degrees. The counter
// "ns_per_layer_point_pol" is the time per layer (11: the pane and the films),
// spectral point and polarisation.
//
// Arithmetic limit of one layer step, counted in floating-point operations
// (a complex multiply is 4 mul + 2 add, a complex add 2 add):
// - shared by s and p: generalised index q (2 roots, 1 division) and the p
//   admittance eps/q (1 division), about 30 ops; phase factor
//   exp(-a)(cos b + i sin b) by polynomials about 75 ops, P^2 6 ops;
// - per polarisation: Fresnel coefficient (1 division) and tau, tau', rho',
//   tau tau' about 25 ops; per side of the part one recursion step: X = R P^2,
//   rho' X, D, 1/|D|^2 (1 division), R and T about 50 ops, two sides 100 ops.
// Per layer, point and polarisation: about 180 ops and 5 divisions or roots
// (2 roots and 2 divisions shared by s and p, 3 divisions of its own).
// The vector bodies use no fused multiply-add (every lane must round as the
// per-point code). A core that issues two 4-wide multiplies and two 4-wide
// adds per cycle (the AMD Zen cores; an Intel core with two FMA ports issues
// half of that without FMA) does 16 ops per cycle: about 11 cycles per layer,
// point and polarisation, 3.8 ns at 3 GHz and 5.4 ns at 2.1 GHz. The divider
// (about 5 cycles per 4-wide division or root, 10 per layer and vector of 4
// points and both polarisations: about 6 cycles per layer, point and
// polarisation) runs beside it. The recursion chain R -> D -> 1/|D|^2 -> R
// (about 45 cycles) is hidden by the four independent recursions (two
// polarisations, two sides) and the four lanes. With AVX-512 (eight lanes) a
// core with full-width 512-bit units does 32 ops per cycle: 2.7 ns at 2.1 GHz.
// The 2.1 GHz machine below therefore cannot reach 6 ns per layer, point and
// polarisation with four lanes (its limit is 5.4 ns); with eight it does.
//
// Measured on a shared 8-core AMD EPYC at 2.1 GHz (AVX2, one core with
// taskset, the machine otherwise busy; figures vary by about 10 %):
//   compact kernel, s and p per call      38 ns per layer, point and polarisation
//   compact kernel, one call per pol.     47 ns
//   compute_r_t, one call per pol.        40 ns
//   batch, compact kernel, SSE2 / AVX2    27 / 15 ns
//   batch, compute_r_t,    SSE2 / AVX2    23 / 11 to 12 ns (glazing: pane and 10 films)
//   batch, compute_r_t, 10 films on a substrate, AVX2: see
//     BM_compute_r_t_batch_films_on_substrate; the part next to the exit
//     medium only computes the side the light comes from.
//   The same with AVX-512 (argument width:2 where the processor has it),
//     glazing 6.5 ns per layer, point and polarisation; 10 films on a
//     substrate 54 ns per point and polarisation, 9.5 ns of it fixed, 4.4 ns
//     per film (a busier machine: AVX2 11.7 and 96 / 16 ns in the same run).
// Argument width: 0 SSE2, 1 AVX2, 2 the widest the processor has.
// The batch entries (layers/batch_kernel.h) hold neighbouring points of the
// grid in the lanes of a vector, so that the shared part (admittances, phase
// factors) is vectorised too and several independent recursions overlap.

#include <benchmark/benchmark.h>

#include <complex>
#include <vector>

#include "layers/batch_kernel.h"
#include "layers/coherent_kernel.h"
#include "layers/computational_layer.h"
#include "layers/ellipsometric_batch.h"
#include "layers/ellipsometric_kernel.h"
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

// Benchmark argument "width": 0 SSE2 (two points per vector), 1 AVX2 (four),
// 2 the widest the processor has (AVX-512: eight).
batch_width width_of(long arg) {
  return arg == 0 ? batch_width::sse2 : arg == 1 ? batch_width::avx2 : batch_width::best;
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
  const batch_width width = width_of(state.range(1));
  for (auto _ : state) {
    plain_multilayer_calculation_batch(layers, ws, in, angle, out, width);
    benchmark::DoNotOptimize(out.data());
  }
  set_counter(state);
}
BENCHMARK(BM_plain_multilayer_batch)->ArgsProduct({{0, 60}, {0, 1, 2}})->ArgNames({"angle", "width"});

// Main engine path, the whole grid in one call.
void BM_compute_r_t_batch(benchmark::State& state) {
  computational_list list;
  list.simple_layer_list = glazing();
  cut_into_parts(list);
  const spectral_inputs in = grid_inputs(list.simple_layer_list);
  std::vector<sp_results> out(points);
  const float angle = static_cast<float>(state.range(0));
  const batch_width width = width_of(state.range(1));
  for (auto _ : state) {
    compute_r_t_batch(list, in, angle, out, width);
    benchmark::DoNotOptimize(out.data());
  }
  set_counter(state);
}
BENCHMARK(BM_compute_r_t_batch)->ArgsProduct({{0, 60}, {0, 1, 2}})->ArgNames({"angle", "width"});

// Films on a glass substrate (a halfspace, so no incoherent layer), 60
// degrees, the whole grid in one call: the time per point and polarisation
// for 0 and 10 films gives the fixed per-point cost (time(0 films) / (points
// * 2)) and, from the difference, the cost per film, point and polarisation
// ((time(10) - time(0)) / (10 * points * 2)), both in ns.
//
// What limits it: every lane rounds as the per-point kernel, so a film keeps
// its divisions and roots and no multiply-add is fused. Per film and block
// of points (both polarisations) the arithmetic is about 290 vector
// operations (index and p admittance 35, Fresnel coefficients 50, phase
// factor 92, one recursion step per polarisation 112), 6 divisions and 2
// roots. At 4 operations per cycle that is 72 cycles per block: the floor
// is 9 cycles per film, point and polarisation with four lanes (2.7 ns at
// 3.3 GHz), half of that with eight; the divider (8 cycles per 4-wide root,
// 4 per division: 40 cycles per block) runs beside it. Above the floor is
// the latency of chains the processor cannot hide completely: the index
// (two roots and a division in series, about 60 cycles) and the recursion
// R -> X -> D -> 1/|D|^2 -> R (about 45 cycles per step). The kernel
// computes the indices in short passes and runs two blocks of points side
// by side through the recursions, so that several chains overlap.
// The fixed cost is the entrance medium's root, the indices of substrate
// and exit medium (one root each where they are lossless), two admittance
// and two Fresnel divisions, the exit corrections (two divisions) and the
// conversion to Singles point by point: the divider alone needs about 1.8
// ns per point and polarisation with four lanes.
// Measured on the shared 8-core AMD EPYC (about 3.1 GHz; one core with
// taskset, load 17 to 22, best of 3 x 3 runs, old and new binaries
// alternating), before -> after the two blocks, the short index passes and
// the lossless roots:
//   AVX2     per film 6.1 to 6.9 -> 5.4 to 6.1 ns, fixed 11.0 to 12.1 -> 8.9 to 9.9 ns
//   AVX-512  per film 3.2 to 3.5 -> 3.2 to 3.5 ns, fixed 6.1 to 6.7 -> 5.7 to 6.2 ns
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
  const batch_width width = width_of(state.range(1));
  for (auto _ : state) {
    compute_r_t_batch(list, in, 60.0f, out, width);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["ns_per_point_pol"] =
      benchmark::Counter(points * 2, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_compute_r_t_batch_films_on_substrate)->ArgsProduct({{0, 10}, {0, 1, 2}})->ArgNames({"films", "width"});

// Ellipsometric kernel (tan Psi, cos Delta, sin Delta: s, p and the cross
// term in one pass) on the glazing at 70 degrees, point by point and the
// whole grid in one call; "ns_per_layer_point" counts the 11 layers.
// Measured on the shared 8-core machine with AVX-512 (one core with taskset,
// the machine otherwise busy, best of 5): per point 73.5 ns per layer and
// point; batch SSE2 / AVX2 / AVX-512 46.2 / 24.6 / 15.9 ns (the compact
// kernel's batch in the same run: 22.6 / 12.5 / 6.6 ns per layer, point and
// polarisation).
void set_ellipse_counter(benchmark::State& state) {
  state.counters["ns_per_layer_point"] = benchmark::Counter(
      layer_count * points, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ellipse(benchmark::State& state) {
  const auto layers = glazing();
  optics_workspace ws;
  for (auto _ : state) {
    for (int i = 0; i < points; ++i) {
      const ellipsometric_values v = basic_ellipse_calculation(layers, ws, wavenumber_at(i), 70.0f);
      benchmark::DoNotOptimize(v);
    }
  }
  set_ellipse_counter(state);
}
BENCHMARK(BM_ellipse);

void BM_ellipse_batch(benchmark::State& state) {
  const auto layers = glazing();
  const spectral_inputs in = grid_inputs(layers);
  std::vector<ellipsometric_values> out(points);
  optics_workspace ws;
  const batch_width width = width_of(state.range(0));
  for (auto _ : state) {
    basic_ellipse_calculation_batch(layers, ws, in, 70.0f, out, width);
    benchmark::DoNotOptimize(out.data());
  }
  set_ellipse_counter(state);
}
BENCHMARK(BM_ellipse_batch)->Arg(0)->Arg(1)->Arg(2)->ArgName("width");

// Films on a glass substrate (a halfspace: one coherent part, no plate) at 70
// degrees, the ellipsometric batch: with 0 and 10 films the time per point
// gives the fixed per-point cost (a boundary, the plate combination and the
// final values) and, from the difference, the cost per film and point.
// Measured on the shared 8-core machine (one core with taskset, busy, best of
// 3, old and new binaries alternating), the plate combination and the final
// values point by point -> in the lanes: SSE2 / AVX2 / AVX-512
//   glazing (one plate, BM_ellipse_batch) 50.5 / 26.4 / 16.6 -> 50.7 / 22.5 / 12.4 ns per layer and point,
//   substrate alone                       67.5 / 47.6 / 39.0 -> 56.8 / 30.9 / 14.9 ns per point,
//   10 films on the substrate             462 / 227 / 140 -> 485 / 220 / 116 ns per point (SSE2 within the noise).
std::vector<computational_layer> films_on_substrate(int films) {
  const std::vector<computational_layer> L = glazing();
  std::vector<computational_layer> out;
  out.push_back(make(1.52, 0.0, halfspace_type));
  for (int i = 0; i < films; ++i) out.push_back(L[static_cast<std::size_t>(2 + i)]);
  out.push_back(make(1.0, 0.0, halfspace_type));
  return out;
}

void BM_ellipse_batch_films_on_substrate(benchmark::State& state) {
  const auto layers = films_on_substrate(static_cast<int>(state.range(0)));
  const spectral_inputs in = grid_inputs(layers);
  std::vector<ellipsometric_values> out(points);
  optics_workspace ws;
  const batch_width width = width_of(state.range(1));
  for (auto _ : state) {
    basic_ellipse_calculation_batch(layers, ws, in, 70.0f, out, width);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["ns_per_point"] =
      benchmark::Counter(points, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ellipse_batch_films_on_substrate)->ArgsProduct({{0, 10}, {0, 1, 2}})->ArgNames({"films", "width"});

// Reflection amplitude of one coherent part (the ellipsometric amplitude
// display types: r_s or r_p per point), 10 films on a glass substrate at 70
// degrees, p: point by point (the generalised indices, then the amplitude
// recursion) and the whole grid in one call. "ns_per_point" per point.
// The batch takes the phase factors from the library's exp, cos and sin lane
// by lane (as the per-point recursion does, so that every value stays bit
// for bit the same); they are most of its time. Measured as above: point by
// point 488 ns per point; batch SSE2 / AVX2 / AVX-512 380 / 296 / 262 ns.
void BM_part_amplitude(benchmark::State& state) {
  computational_list list;
  list.simple_layer_list = films_on_substrate(10);
  cut_into_parts(list);
  const int top = 0, bottom = list.size() - 1;
  for (auto _ : state) {
    for (int i = 0; i < points; ++i) {
      compute_generalized_refractive_index_values(list, wavenumber_at(i), 70.0f);
      complex r, t;
      coherent_refl_trans(list, top, bottom, true, 1, wavenumber_at(i), r, t);
      benchmark::DoNotOptimize(r);
    }
  }
  state.counters["ns_per_point"] =
      benchmark::Counter(points, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_part_amplitude);

void BM_part_amplitude_batch(benchmark::State& state) {
  computational_list list;
  list.simple_layer_list = films_on_substrate(10);
  cut_into_parts(list);
  const spectral_inputs in = grid_inputs(list.simple_layer_list);
  std::vector<complex> out(points);
  const batch_width width = width_of(state.range(0));
  for (auto _ : state) {
    coherent_reflection_batch(list, 0, list.size() - 1, 1, in, 70.0f, out, width);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["ns_per_point"] =
      benchmark::Counter(points, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_part_amplitude_batch)->Arg(0)->Arg(1)->Arg(2)->ArgName("width");

}  // namespace
