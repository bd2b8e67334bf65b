// One recalculation of a 900-angle scan (0 .. 89.9 degrees at 633 nm) of ten
// absorbing films with a rough interface on a glass substrate, s
// polarisation: the recalculation (all angles in one pass of the compact
// kernel, one angle per vector lane), and the stack prepared and its kernel
// called point by point as the scan did before, for comparison.
// Measured on the shared 8-core machine with AVX-512 (one core with taskset,
// the two alternated in one run, best of 5): recalculation 167 us (0.19 us
// per angle), point by point 774 us.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/generations.h"
#include "core/spectral_units.h"
#include "layers/layer_stack.h"
#include "layers/layers.h"
#include "optical_constants/material.h"
#include "simulation/angle_scan.h"
#include "simulation/tests/constant_material_stack.h"

namespace {

using scan_material = constant_material;

constexpr int scan_points = 900;

struct scan_setup {
  scan_material air{"Air", 1.0f, 0.0f}, glass{"Glass", 2.31f, 0.0f}, high{"TiO2", 6.0f, 0.01f},
      low{"SiO2", 2.1f, 0.0f}, metal{"Ag", -10.0f, 0.5f};
  Tlayer_controller stack;
  Tangle_scan scan{"scan"};

  scan_setup() {
    configuration_still_ok = true;
    auto add = [&](std::unique_ptr<simple_layer> layer, scan_material& m, float thickness_cm) {
      layer->df_ptr = &m;
      layer->thickness = thickness_cm;
      stack.the_list.push_back(std::move(layer));
    };
    add(std::make_unique<halfspace>(), air, 0.0f);
    for (int k = 0; k < 10; ++k) {
      scan_material& m = k == 4 ? metal : k % 2 == 0 ? high : low;
      add(std::make_unique<thin_film>(), m, k == 4 ? 10e-7f : (20.0f + 7.0f * static_cast<float>(k)) * 1e-7f);
      if (k == 2) {
        auto r = std::make_unique<roughness_layer>();
        r->set_formula("0.97-Y/3000");
        stack.the_list.push_back(std::move(r));
      }
    }
    add(std::make_unique<halfspace>(), glass, 0.0f);
    scan.layer_stack = &stack;
    scan.polarization_type = 0;
    scan.set_scan(633.0f, spec_unit_type::nanometer, 0.0f, 89.9f, scan_points);
  }
};

void BM_AngleScanRecalculation(benchmark::State& state) {
  scan_setup s;
  for (auto _ : state) {
    s.scan.recalc();
    benchmark::DoNotOptimize(s.scan.y_data.data());
  }
  state.SetItemsProcessed(state.iterations() * scan_points);
}
BENCHMARK(BM_AngleScanRecalculation)->Unit(benchmark::kMicrosecond);

// The scan's values the way its recalculation computed them point by point.
void BM_AngleScanPointByPoint(benchmark::State& state) {
  scan_setup s;
  Tlayer_controller& stack = s.stack;
  const float nu = wavenumber_from_spectral_position(633.0f, spec_unit_type::nanometer);
  for (auto _ : state) {
    stack.prepare_layer_list(false);
    float sum = 0.0f;
    for (int i = 0; i < scan_points; ++i) {
      const float theta = s.scan.xval(i);
      stack.prepare_wavenumber(nu, theta);
      float R = 0, T = 0;
      stack.basic_multilayer_calculation(nu, theta, 0, R, T);
      sum += R;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * scan_points);
}
BENCHMARK(BM_AngleScanPointByPoint)->Unit(benchmark::kMicrosecond);

}  // namespace
