/*
 * Sets up a layer stack in memory and evaluates its reflectance and transmittance at a single
 * wavenumber and angle. Materials are created in the fixture's material list, layers then point to
 * them through df_ptr, and compute runs the preparation steps before the calculation. Layers keep
 * plain pointers to their materials, so the fixture has to outlive every use of its stack.
 */
#pragma once
// Small builders of layer stacks with constant-index materials for the tests.

#include <complex>
#include <memory>
#include <string>

#include "core/spectral_units.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/layers.h"
#include "optical_constants/material_list.h"
#include "optical_constants/imported_dielectric_function.h"

namespace stack_testing {

// A material with eps = n^2 at every wavenumber.
inline nv_dielectric_function* constant_material(Tdf_list& list, const std::string& name, std::complex<double> n) {
  auto* m = dynamic_cast<nv_dielectric_function*>(list.new_item("Imported dielectric function"));
  m->object_name = name;
  // Two equal samples, one for each end of the range, describe the constant; n = 2 + 0.5i gives
  // eps = 3.75 + 2i at both.
  m->set_range(1.0f, 1.0e6f, 2, spec_unit_type::wavenumber);
  const std::complex<double> eps = n * n;
  m->real_data.assign(2, static_cast<float>(eps.real()));
  m->imag_data.assign(2, static_cast<float>(eps.imag()));
  m->no_points = 2;
  return m;
}

// A two-component mixture whose fit parameter 1 is the volume fraction f of b:
// eps = (1 - f) eps_a + f eps_b (a and b given as indices).
class linear_mixture : public nv_dielectric_function {
 public:
  linear_mixture(std::complex<double> a, std::complex<double> b)
      : nv_dielectric_function("mixture"), ea(a * a), eb(b * b) {}
  std::complex<double> ea, eb;
  float fraction = 0.5f;
  int no_of_fit_parameters() override { return 1; }
  void get_fit_parameter(int, int& decimals, float& value) override {
    decimals = 4;
    value = fraction;
  }
  void set_fit_parameter(int, float value) override { fraction = value; }
  // The wavenumber argument is ignored. Mixing is linear in eps, not in the index: indices 1 and 2
  // at fraction 0.5 give eps = 2.5, whereas averaging the indices would give 2.25.
  void calculate_explicitly(float, float& re, float& im) override {
    const std::complex<double> e = (1.0 - double(fraction)) * ea + double(fraction) * eb;
    re = static_cast<float>(e.real());
    im = static_cast<float>(e.imag());
  }
};

struct stack_fixture {
  std::unique_ptr<Tdf_list> materials = std::make_unique<Tdf_list>();
  // Declared after materials and therefore destroyed first, while the material list it points to
  // still exists.
  std::unique_ptr<Tlayer_stack_list> stacks = std::make_unique<Tlayer_stack_list>();
  Tlayer_controller* stack = nullptr;

  stack_fixture() {
    configuration_still_ok = true;
    stacks->the_df_list = materials.get();
    stack = stacks->new_layer_stack();
  }
  dielectric_function_link* material(const std::string& name, std::complex<double> n) {
    return constant_material(*materials, name, n);
  }
  // Appends a layer before the bottom halfspace.
  template <class Layer = simple_layer>
  Layer* add(Tlayer_controller& s, const std::string& type, dielectric_function_link* df = nullptr,
             double thickness_cm = -1) {
    // Successive calls therefore stack downwards: adding A, then B gives top, A, B, bottom.
    s.grid_row = s.item_count();  // before the last item
    auto* l = dynamic_cast<Layer*>(s.new_item(type));
    // If the new item is not a Layer, l is null, this cast yields null too, and the caller
    // receives null. A negative thickness keeps the layer's own value, while 0 is stored.
    if (auto* simple = dynamic_cast<simple_layer*>(l)) {
      if (df) simple->df_ptr = df;
      if (thickness_cm >= 0) simple->thickness = static_cast<float>(thickness_cm);
    }
    return l;
  }
  template <class Layer = simple_layer>
  Layer* add(const std::string& type, dielectric_function_link* df = nullptr, double thickness_cm = -1) {
    return add<Layer>(*stack, type, df, thickness_cm);
  }
  void set_halfspaces(Tlayer_controller& s, dielectric_function_link* top, dielectric_function_link* bottom) {
    // The static_cast is unchecked, so both end items must be simple_layer objects. Unlike in add,
    // a null material is stored as well.
    static_cast<simple_layer*>(s.item(0))->df_ptr = top;
    static_cast<simple_layer*>(s.item(s.item_count() - 1))->df_ptr = bottom;
  }
  void set_halfspaces(dielectric_function_link* top, dielectric_function_link* bottom) {
    set_halfspaces(*stack, top, bottom);
  }
};

struct rt {
  // Values of -1 lie outside the physical range and mark a point that was not computed.
  float R = -1, T = -1;
};

// Prepares and computes one point.
inline rt compute(Tlayer_controller& s, float wavenumber, float angle, int pol) {
  rt out;
  configuration_still_ok = true;
  // The list must be prepared before the wavenumber, and both before compute_r_t; on failure the
  // -1 values are returned.
  if (!s.prepare_layer_list_new()) return out;
  s.prepare_wavenumber_new(wavenumber, angle);
  s.compute_r_t(wavenumber, angle, static_cast<std::uint8_t>(pol), out.R, out.T);
  return out;
}

}  // namespace stack_testing
