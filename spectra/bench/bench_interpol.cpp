// Cost of one interpol call: the spectrum and the complex field on a
// nanometre grid, requests spread over and beyond the grid; the x-y field's
// bisection for comparison.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "spectra/complex_field.h"
#include "spectra/xy_field.h"
#include "spectra/data_column_field.h"

namespace {

// Wavenumbers from 3000 to 30000 1/cm: 333 .. 3333 nm, partly outside a
// 300 .. 2500 nm grid.
std::vector<float> request_wavenumbers() {
  // The length must stay a power of two: the loops below step through the list with "& 1023",
  // which wraps correctly only for 1024 entries.
  std::vector<float> k(1024);
  // Dividing by 1023 puts both ends in the list: i = 0 gives 3000, i = 1023 gives 30000. On a 300
  // .. 2500 nm grid the requests below 4000 1/cm, i = 0 to 37, lie beyond the long-wave end; none
  // falls below 300 nm.
  for (std::size_t i = 0; i < k.size(); ++i) k[i] = 3000.0f + 27000.0f * static_cast<float>(i) / 1023.0f;
  return k;
}

void BM_interpol_spectrum(benchmark::State& state) {
  nv_generic_y_field f("bench");
  const auto n = static_cast<std::int32_t>(state.range(0));
  std::vector<float> v(static_cast<std::size_t>(n));
  // A sawtooth from 0 to 96, so neighbouring grid points differ.
  for (std::int32_t i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = static_cast<float>(i % 97);
  f.set_range(300, 2500, n, spec_unit_type::nanometer);
  f.set_values(v);
  const auto k = request_wavenumbers();
  std::size_t j = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.interpol(k[j]));
    // After index 1023 the mask gives 0 again, without a branch or division that would add to the
    // measured time.
    j = (j + 1) & 1023;
  }
  state.SetItemsProcessed(state.iterations());
}
// Two grid sizes a factor of 100 apart show whether the time of a call depends on the number of
// points.
BENCHMARK(BM_interpol_spectrum)->Arg(100)->Arg(10000);

void BM_interpol_spectrum_wavenumber_grid(benchmark::State& state) {
  nv_generic_y_field f("bench");
  // The grid is in the unit of the requests and spans exactly their range, in contrast to the
  // nanometre grid above.
  f.set_range(3000, 30000, 2001, spec_unit_type::wavenumber);
  f.set_values(std::vector<float>(2001, 1.0f));
  const auto k = request_wavenumbers();
  std::size_t j = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.interpol(k[j]));
    j = (j + 1) & 1023;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_interpol_spectrum_wavenumber_grid);

void BM_interpol_complex(benchmark::State& state) {
  nv_generic_complex_field c("bench");
  c.set_data(300, 2500, std::vector<float>(1000, 1.5f), std::vector<float>(1000, 0.01f));
  const auto k = request_wavenumbers();
  std::size_t j = 0;
  float re = 0, im = 0;
  for (auto _ : state) {
    c.interpol(k[j], re, im);
    // Both results come back through references, so each is marked as used to keep its
    // computation.
    benchmark::DoNotOptimize(re);
    benchmark::DoNotOptimize(im);
    j = (j + 1) & 1023;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_interpol_complex);

// A material's column for a stack: the 1024 wavenumbers read one by one
// (Arg 0) and as one list (Arg 1); items are points.
void BM_interpol_complex_column(benchmark::State& state) {
  nv_generic_complex_field c("bench");
  c.set_data(300, 2500, std::vector<float>(1000, 1.5f), std::vector<float>(1000, 0.01f));
  c.spectral_unit = spec_unit_type::nanometer;
  const auto k = request_wavenumbers();
  std::vector<float> re(k.size()), im(k.size());
  const bool whole_list = state.range(0) == 1;
  for (auto _ : state) {
    if (whole_list) {
      c.interpol_grid(k, re.data(), im.data());
    } else {
      for (std::size_t p = 0; p < k.size(); ++p) c.interpol(k[p], re[p], im[p]);
    }
    benchmark::DoNotOptimize(re.data());
    benchmark::DoNotOptimize(im.data());
    // Makes the compiler treat the arrays as read, so the stores of each pass have to happen.
    benchmark::ClobberMemory();
  }
  // One pass handles 1024 points, which makes the two variants comparable per point.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(k.size()));
}
BENCHMARK(BM_interpol_complex_column)->Arg(0)->Arg(1);

void BM_interpol_xy(benchmark::State& state) {
  nv_generic_xy_field f("bench");
  std::vector<float> x(1000), y(1000);
  for (std::size_t i = 0; i < x.size(); ++i) {
    // Ascending from 300 to 2497.8, the order a bisection relies on.
    x[i] = 300.0f + 2.2f * static_cast<float>(i);
    y[i] = static_cast<float>(i);
  }
  f.set_data(x, y);
  const auto k = request_wavenumbers();
  std::size_t j = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.interpol(k[j]));
    j = (j + 1) & 1023;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_interpol_xy);

}  // namespace
