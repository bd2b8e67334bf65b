// One recalculation of a 1000-point reflectance spectrum of a five-layer
// coating on glass.
#include <benchmark/benchmark.h>

#include <complex>
#include <memory>

#include "layers/layer_controller_unit.h"
#include "layers/layers_unit.h"
#include "optical_constants/df_unit.h"
#include "simulation/rtatr_spectrum.h"

namespace {

class bench_material : public nv_generic_vexor_object, public dielectric_function_link {
 public:
  bench_material(std::string name, float re, float im) : nv_generic_vexor_object(std::move(name)), re_(re), im_(im) {}
  void df_interpol(float, float& re, float& im) const override {
    re = re_;
    im = im_;
  }
  vexor_object& df_object() override { return *this; }

 private:
  float re_, im_;
};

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

}  // namespace
