#pragma once
// The Kubelka-Munk scatterer of a scattering layer: a complex field whose
// real part is the Kubelka-Munk absorption coefficient K and whose imaginary
// part is the scattering coefficient S, both in 1/cm, read by the layer
// through interpol (nu, K, S). After construction K = 1, S = 0.

#include <string>

#include "spectra/complex_field.h"

inline constexpr const char* type_name_km_scatterer = "KM scatterer";

class nv_KM_scatterer : public nv_generic_complex_field {
 public:
  explicit nv_KM_scatterer(std::string name = "KM scatterer");
};
