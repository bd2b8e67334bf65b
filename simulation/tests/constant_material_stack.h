#pragma once
// A material of constant eps and a builder that appends a layer of it to a
// stack, for simulation tests that check spectra against closed forms.

#include <complex>
#include <memory>
#include <string>
#include <utility>

#include "core/nv_generic_vexor_object.h"
#include "layers/layer_controller_unit.h"
#include "layers/layers_unit.h"
#include "optical_constants/df_unit.h"

// A material of constant eps.
class constant_material : public nv_generic_vexor_object, public dielectric_function_link {
 public:
  constant_material(std::string name, std::complex<double> eps)
      : nv_generic_vexor_object(std::move(name)), eps_(eps) {}
  void df_interpol(float, float& re, float& im) const override {
    re = static_cast<float>(eps_.real());
    im = static_cast<float>(eps_.imag());
  }
  vexor_object& df_object() override { return *this; }

 private:
  std::complex<double> eps_;
};

// Appends a layer of type L made of m, thickness in cm.
template <class L>
void add_layer(Tlayer_controller& stack, constant_material& m, float thickness_cm) {
  auto layer = std::make_unique<L>();
  layer->df_ptr = &m;
  layer->thickness = thickness_cm;
  stack.the_list.push_back(std::move(layer));
}
