#pragma once
// The general colour rendering index of a glazing (CIE 13.3 test method with
// D65 as the reference source) and the normal and effective emissivity of a
// coated surface from its infrared reflectance.

#include <array>

#include "integral_quantities/integral_quantities.h"

// "Color rendering index" (also created as "Color matching index").
class r_a : public integral_quantity {
 public:
  r_a();
  // Working values; index 0 the test source, 1..8 the test colour samples.
  std::array<float, 9> x{}, y{}, z{}, u{}, v{}, c{}, d{}, u_prime{}, v_prime{}, big_w{}, big_u{}, big_v{};
  void compute() override;
};

// "Emissivity (normal)": 1 - mean reflectance at 30 infrared wavelengths.
class emissivity_n : public integral_quantity {
 public:
  emissivity_n();
  void compute() override;
  // The 30 wavelengths (um) of the mean.
  static const std::array<float, 30>& wavelengths();
};

// "Emissivity (effective)": the normal emissivity times the ratio f(eps_n).
class emissivity_e : public emissivity_n {
 public:
  emissivity_e();
  void compute() override;
  // The ratio table read linearly; a value on a table point belongs to the
  // segment above it; the end segments continue outside.
  static float ratio(float eps_n);
};
