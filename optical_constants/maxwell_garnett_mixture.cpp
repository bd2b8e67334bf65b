/*
 * Computes the mixture's dielectric function for one grid point, carrying real and imaginary parts
 * separately.
 */
#include "optical_constants/maxwell_garnett_mixture.h"

#include <utility>

#include "core/complex_math.h"

Tmwg_df::Tmwg_df(std::string name) : basic_mix_df<TDielectric_function, TPara_mwg_df>(std::move(name)) {
  type_spec = "Maxwell-Garnett model";
  plotpara_real->title = "Maxwell-Garnett model";
}

std::complex<float> Tmwg_df::mix_on_grid(std::complex<float> e_m, std::complex<float> e_p) {
  const float f = parameters().volume_fraction;
  float tr, ti;
  calc_t(e_m.real(), e_m.imag(), e_p.real(), e_p.imag(), tr, ti);
  float rr, ri;
  // With f = 0 the last factor is 1 and e_m comes back; with f = 1, r is 1/t and the result is
  // e_p.
  c_div(1.0f, 0.0f, tr - (1.0f - f) / 3.0f, ti, rr, ri);  // r = 1/(t - (1 - f)/3)
  float er, ei;
  c_mult(e_m.real(), e_m.imag(), 1.0f - f * rr, -f * ri, er, ei);  // e_m (1 - f r)
  return {er, ei};
}
