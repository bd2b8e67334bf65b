// Speed of the optics kernels on a glazing-like stack: a 4 mm glass pane
// (incoherent) carrying 10 coherent absorbing films, 1000 wavenumbers from
// 4000 to 40000 1/cm, s and p, at 0 and 60 degrees. The counter
// "ns_per_layer_point_pol" is the time per layer (11: the pane and the films),
// spectral point and polarisation.
//
// Arithmetic limit of the compact kernel, estimated by counting its
// operations per layer and point (both polarisations share the admittance and
// the phase): shared part one exp and one sin/cos pair (about 60 multiply/adds
// as polynomials), two square roots, one division and about 20 multiply/adds;
// per polarisation two reciprocals (Fresnel coefficient and the
// multiple-reflection denominator) and about 80 multiply/adds. With scalar
// double arithmetic (two multiply/add pipes, about 5 cycles per division or
// square root issue) that is about (30 + 10 + 5 + 10) / 2 + (40 + 10) = 78
// cycles, or 20 ns at 4 GHz, per layer, point and polarisation; the chain
// through the multiple-reflection denominator alone is about 50 cycles of
// latency per interface, which the two polarisations overlap. So about
// 12 to 20 ns is the limit of a scalar implementation.

#include <benchmark/benchmark.h>

#include <complex>
#include <vector>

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

}  // namespace
