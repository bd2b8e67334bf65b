#pragma once
// Materials of constant and of dispersive eps and a builder that appends a
// layer of a constant one to a stack, for simulation tests.

#include <complex>
#include <memory>
#include <string>
#include <utility>

#include "core/model_object.h"
#include "layers/layer_stack.h"
#include "layers/layers.h"
#include "optical_constants/material.h"

// A material of constant eps.
class constant_material : public nv_generic_vexor_object, public dielectric_function_link {
 public:
  constant_material(std::string name, std::complex<double> eps)
      : nv_generic_vexor_object(std::move(name)), eps_(eps) {}
  constant_material(std::string name, float re, float im)
      : nv_generic_vexor_object(std::move(name)), eps_(re, im) {}
  void df_interpol(float, float& re, float& im) const override {
    re = static_cast<float>(eps_.real());
    im = static_cast<float>(eps_.imag());
  }
  vexor_object& df_object() override { return *this; }

 private:
  std::complex<double> eps_;
};

// eps = a + b (x / 10000)^2 + i c: dispersive, so every point differs.
class dispersive_material : public nv_generic_vexor_object, public dielectric_function_link {
 public:
  dispersive_material(std::string name, float a, float b, float c)
      : nv_generic_vexor_object(std::move(name)), a_(a), b_(b), c_(c) {}
  void df_interpol(float x, float& re, float& im) const override {
    const float u = x / 10000.0f;
    re = a_ + b_ * u * u;
    im = c_;
  }
  vexor_object& df_object() override { return *this; }

 private:
  float a_, b_, c_;
};

// Appends a layer of type L made of m, thickness in cm; returns it for further settings.
template <class L>
L* append_layer(Tlayer_controller& stack, dielectric_function_link& m, float thickness_cm) {
  auto layer = std::make_unique<L>();
  L* raw = layer.get();
  layer->df_ptr = &m;
  layer->thickness = thickness_cm;
  stack.the_list.push_back(std::move(layer));
  return raw;
}

// Appends a layer of type L made of m, thickness in cm.
template <class L>
void add_layer(Tlayer_controller& stack, constant_material& m, float thickness_cm) {
  append_layer<L>(stack, m, thickness_cm);
}

// The dispersive materials of the coated-glass test stacks: a high-index
// absorbing oxide, a metal, a low-index oxide and a weakly absorbing glass.
struct coating_materials {
  dispersive_material air{"Air", 1.0f, 0.0f, 0.0f};
  dispersive_material high{"High", 5.8f, 0.4f, 0.02f};
  dispersive_material metal{"Metal", -12.0f, -3.0f, 0.8f};
  dispersive_material low{"Low", 2.1f, 0.05f, 0.0f};
  dispersive_material glass{"Glass", 2.3f, 0.02f, 1e-6f};
};
