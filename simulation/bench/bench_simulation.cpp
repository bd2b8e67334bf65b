// One recalculation of a 1000-point reflectance spectrum of a five-layer
// coating on glass, and of a 1000-point ellipsometric spectrum of the same
// coating on silicon at 70 degrees (the recalculation, and the stack prepared
// and its ellipsometric kernel called point by point for comparison).
// Measured on the shared 8-core machine with AVX-512 (one core with taskset,
// best of 5): ellipsometric recalculation 127 us, point by point 510 us.
#include <benchmark/benchmark.h>

#include <complex>
#include <cstdint>
#include <memory>

#include "layers/layer_stack.h"
#include "layers/layers.h"
#include "layers/stack_kernel.h"
#include "optical_constants/material.h"
#include "simulation/ellipsometry_files.h"
#include "simulation/ellipsometry_spectrum.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/tests/constant_material_stack.h"

namespace {

using bench_material = constant_material;

void BM_RecalculateReflectanceOfCoatedGlass(benchmark::State& state) {
  configuration_still_ok = true;
  bench_material air("Air", 1.0f, 0.0f), glass("Glass", 2.31f, 0.0f), high("TiO2", 6.0f, 0.01f),
      low("SiO2", 2.1f, 0.0f), metal("Ag", -10.0f, 0.5f);
  Tlayer_controller stack;
  auto add = [&](std::unique_ptr<simple_layer> layer, bench_material& m, float thickness_cm) {
    layer->df_ptr = &m;
    layer->thickness = thickness_cm;
    stack.the_list.push_back(std::move(layer));
  };
  add(std::make_unique<halfspace>(), air, 0.0f);
  add(std::make_unique<thin_film>(), high, 25e-7f);
  add(std::make_unique<thin_film>(), metal, 10e-7f);
  add(std::make_unique<thin_film>(), high, 30e-7f);
  add(std::make_unique<thin_film>(), low, 80e-7f);
  add(std::make_unique<thin_film>(), high, 20e-7f);
  add(std::make_unique<thick_layer>(), glass, 0.4f);
  add(std::make_unique<halfspace>(), air, 0.0f);
  TSpectrum_simulation spectrum("R");
  spectrum.layer_stack = &stack;
  spectrum.Ty_field::set_range(300.0f, 2500.0f, 1000, spec_unit_type::nanometer);
  for (auto _ : state) {
    spectrum.recalc();
    benchmark::DoNotOptimize(spectrum.y_data.data());
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_RecalculateReflectanceOfCoatedGlass)->Unit(benchmark::kMicrosecond);

// air / TiO2 25 nm / Ag 10 nm / TiO2 30 nm / SiO2 80 nm / TiO2 20 nm / silicon.
struct coated_silicon {
  bench_material air{"Air", 1.0f, 0.0f}, high{"TiO2", 6.0f, 0.01f}, low{"SiO2", 2.1f, 0.0f},
      metal{"Ag", -10.0f, 0.5f}, silicon{"Si", 15.0f, 0.2f};
  Tlayer_controller stack;
  coated_silicon() {
    auto add = [&](std::unique_ptr<simple_layer> layer, bench_material& m, float thickness_cm) {
      layer->df_ptr = &m;
      layer->thickness = thickness_cm;
      stack.the_list.push_back(std::move(layer));
    };
    add(std::make_unique<halfspace>(), air, 0.0f);
    add(std::make_unique<thin_film>(), high, 25e-7f);
    add(std::make_unique<thin_film>(), metal, 10e-7f);
    add(std::make_unique<thin_film>(), high, 30e-7f);
    add(std::make_unique<thin_film>(), low, 80e-7f);
    add(std::make_unique<thin_film>(), high, 20e-7f);
    add(std::make_unique<halfspace>(), silicon, 0.0f);
  }
};

void BM_RecalculateEllipsometryOfCoatedSilicon(benchmark::State& state) {
  configuration_still_ok = true;
  coated_silicon sample;
  TEllipsometry spectrum("E");
  spectrum.layer_stack = &sample.stack;
  spectrum.incidence_angle = 70.0f;
  spectrum.Ty_field::set_range(300.0f, 2500.0f, 1000, spec_unit_type::nanometer);
  spectrum.change_no_points(1000);
  for (auto _ : state) {
    spectrum.recalc();
    benchmark::DoNotOptimize(spectrum.y_data.data());
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_RecalculateEllipsometryOfCoatedSilicon)->Unit(benchmark::kMicrosecond);

void BM_EllipsometryOfCoatedSiliconPointByPoint(benchmark::State& state) {
  configuration_still_ok = true;
  coated_silicon sample;
  TEllipsometry spectrum("E");
  spectrum.Ty_field::set_range(300.0f, 2500.0f, 1000, spec_unit_type::nanometer);
  Tlayer_controller& stack = sample.stack;
  for (auto _ : state) {
    stack.prepare_layer_list(true);
    for (std::int32_t i = 0; i < 1000; ++i) {
      const float x = spectrum.wavenumber_from_point(i);
      stack.prepare_wavenumber(x, 70.0f);
      float t = 0, c = 0, s = 0;
      stack.calculate_ellipse(x, 70.0f, t, c, s);
      benchmark::DoNotOptimize(t);
    }
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_EllipsometryOfCoatedSiliconPointByPoint)->Unit(benchmark::kMicrosecond);

// The amplitude display type 11 (r_p of the coating's one coherent part) of
// the same sample: the recalculation, and the stack prepared, its
// generalised indices and the amplitude recursion point by point (as the
// recalculation went before). Measured on the shared 8-core machine (one
// core with taskset, busy, best of 3): recalculation 188 us, point by point
// 442 us; most of the recalculation is the library's exp, cos and sin of the
// phase factors, which the batch takes lane by lane to keep every value.
void BM_RecalculateAmplitudeOfCoatedSilicon(benchmark::State& state) {
  configuration_still_ok = true;
  coated_silicon sample;
  TEllipsometry spectrum("E");
  spectrum.layer_stack = &sample.stack;
  spectrum.incidence_angle = 70.0f;
  spectrum.spectrum_type = 11;
  spectrum.Ty_field::set_range(300.0f, 2500.0f, 1000, spec_unit_type::nanometer);
  spectrum.change_no_points(1000);
  for (auto _ : state) {
    spectrum.recalc();
    benchmark::DoNotOptimize(spectrum.y_data.data());
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_RecalculateAmplitudeOfCoatedSilicon)->Unit(benchmark::kMicrosecond);

void BM_AmplitudeOfCoatedSiliconPointByPoint(benchmark::State& state) {
  configuration_still_ok = true;
  coated_silicon sample;
  TEllipsometry spectrum("E");
  spectrum.Ty_field::set_range(300.0f, 2500.0f, 1000, spec_unit_type::nanometer);
  Tlayer_controller& stack = sample.stack;
  for (auto _ : state) {
    stack.prepare_layer_list_new();
    const layers::an_interface part = stack.comp.interface_list.front();
    for (std::int32_t i = 0; i < 1000; ++i) {
      const float x = spectrum.wavenumber_from_point(i);
      stack.prepare_wavenumber(x, 70.0f);
      layers::compute_generalized_refractive_index_values(stack.comp, x, 70.0f);
      layers::complex r, t;
      layers::coherent_refl_trans(stack.comp, part.layer_index_top, part.layer_index_bottom, true, 1, x, r, t);
      benchmark::DoNotOptimize(r);
    }
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_AmplitudeOfCoatedSiliconPointByPoint)->Unit(benchmark::kMicrosecond);

// Sorting and resampling 100000 measured ellipsometry points in random
// order onto 2000 grid points (a file written in no particular order).
void BM_SortAndResampleShuffledEllipsometry(benchmark::State& state) {
  std::vector<ellipsometry_point> points;
  std::uint32_t seed = 7u;
  for (int i = 0; i < 100000; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const float x = 300.0f + static_cast<float>(seed % 1000000u) * 0.001f;
    points.push_back({x, 0.1f * x, 0.2f * x});
  }
  ellipsometry_measurement m;
  for (auto _ : state) benchmark::DoNotOptimize(sort_and_resample(points, 2000, m));
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_SortAndResampleShuffledEllipsometry)->Unit(benchmark::kMillisecond);

}  // namespace
