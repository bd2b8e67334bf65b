// One recalculation of a layer absorption spectrum and of a charge carrier
// generation spectrum of the absorber of a thin-film solar cell: air / 3 mm
// glass (incoherent) / 500 nm TCO / 50 nm buffer / 1.5 um absorber / 300 nm
// back contact / air, 500 points from 300 to 1200 nm, 100 slices of the
// absorber, at 20 degrees with the mean of s and p; and the photoluminescence
// spectrum of the absorber on the same grid (excitation at 633 nm, emission
// observed at 45 degrees in the incidence medium, mean of s and p).
// Measured on the shared 8-core AMD EPYC (one core with taskset, the machine
// otherwise busy; best of 5 alternating runs, CPU time per recalculation):
//                                 earlier code     this code
//   layer absorption                   11.2 ms       3.8 ms
//   charge carrier generation          11.0 ms       3.9 ms
//   photoluminescence                  32.9 ms       5.6 ms
// The point-by-point layer absorption prepared the stack and its local
// absorption again for every point and polarisation (list, records, texts,
// a collected profile); what is left is the stack kernel, the intensity flow
// and the wave amplitudes per point and polarisation and one sine, cosine
// and two exponentials per depth point. The photoluminescence computed the
// terms of every source that do not depend on its depth again for each
// source; what is left is two sines, cosines and exponentials per source.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "layers/layer_stack.h"
#include "layers/layers.h"
#include "optical_constants/material.h"
#include "simulation/other_spectrum_types.h"
#include "simulation/tests/constant_material_stack.h"

namespace {

using dispersive = dispersive_material;

struct solar_cell {
  dispersive air{"Air", 1.0f, 0.0f, 0.0f}, glass{"Glass", 2.25f, 0.01f, 0.0f}, tco{"TCO", 3.6f, 0.05f, 0.02f},
      buffer{"Buffer", 6.0f, 0.1f, 0.3f}, absorber{"Absorber", 9.0f, 0.3f, 1.2f}, back{"Back", -20.0f, 0.0f, 2.0f};
  Tlayer_controller stack;
  solar_cell() {
    auto add = [&](std::unique_ptr<simple_layer> layer, dispersive& m, float thickness_cm) {
      layer->df_ptr = &m;
      layer->thickness = thickness_cm;
      stack.the_list.push_back(std::move(layer));
    };
    add(std::make_unique<halfspace>(), air, 0.0f);
    add(std::make_unique<thick_layer>(), glass, 0.3f);
    add(std::make_unique<thin_film>(), tco, 500e-7f);
    add(std::make_unique<thin_film>(), buffer, 50e-7f);
    add(std::make_unique<thin_film>(), absorber, 1.5e-4f);  // position 3
    add(std::make_unique<thin_film>(), back, 300e-7f);
    add(std::make_unique<halfspace>(), air, 0.0f);
  }
};

template <class Spectrum>
void run(benchmark::State& state) {
  configuration_still_ok = true;
  solar_cell cell;
  Spectrum spectrum("A");
  spectrum.layer_stack = &cell.stack;
  spectrum.set_range(300.0f, 1200.0f, 500, spec_unit_type::nanometer);
  spectrum.active_layer = 3;
  spectrum.sources = 100;
  spectrum.polarization_type = 2;
  spectrum.polarization_out_type = 2;
  for (auto _ : state) {
    spectrum.recalc();
    benchmark::DoNotOptimize(spectrum.y_data.data());
  }
  state.SetItemsProcessed(state.iterations() * 500);
}

void BM_LayerAbsorptionOfASolarCell(benchmark::State& state) { run<Tlayer_absorption>(state); }
BENCHMARK(BM_LayerAbsorptionOfASolarCell)->Unit(benchmark::kMicrosecond);

void BM_ChargeCarrierGenerationOfASolarCell(benchmark::State& state) { run<Tcharge_carrier_generation>(state); }
BENCHMARK(BM_ChargeCarrierGenerationOfASolarCell)->Unit(benchmark::kMicrosecond);

void BM_PhotoluminescenceOfASolarCell(benchmark::State& state) { run<TPL_Spectrum_Simulation>(state); }
BENCHMARK(BM_PhotoluminescenceOfASolarCell)->Unit(benchmark::kMicrosecond);

}  // namespace
