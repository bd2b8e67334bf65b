#pragma once
// Small builders of computational lists for the optics tests.

#include <complex>
#include <vector>

#include "layers/computational_layer.h"

namespace layers::testing {

inline computational_layer medium(std::complex<double> n, double thickness_cm = 0.0, int type = simple_layer_type,
                                  bool coherent = true) {
  computational_layer L;
  const std::complex<double> eps = n * n;
  L.re_epsilon = static_cast<float>(eps.real());
  L.im_epsilon = static_cast<float>(eps.imag());
  L.thickness = thickness_cm;
  L.type_id = type;
  L.coherent = coherent;
  return L;
}
inline computational_layer halfspace(std::complex<double> n) { return medium(n, 0.0, halfspace_type); }
inline computational_layer film(std::complex<double> n, double thickness_cm) { return medium(n, thickness_cm); }
inline computational_layer thick(std::complex<double> n, double thickness_cm) {
  return medium(n, thickness_cm, thick_layer_type, false);
}

// A list in computational order (entry 0 = exit medium, last = entrance), cut into parts.
inline computational_list make_list(std::vector<computational_layer> entries) {
  computational_list list;
  list.simple_layer_list = std::move(entries);
  cut_into_parts(list);
  return list;
}

}  // namespace layers::testing
