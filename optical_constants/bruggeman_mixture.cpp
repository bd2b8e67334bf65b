/*
 * Computes the effective dielectric value of a host with embedded particles from a closed-form
 * root of the Bruggeman equation. prepare_formula must run again after the volume fraction changes
 * and before either mixing method, because both use the stored n_l_ and n_u_ but read f afresh.
 */
#include "optical_constants/bruggeman_mixture.h"

#include <cmath>
#include <utility>

#include "core/complex_math.h"

nv_brugge_df::nv_brugge_df(std::string name) : basic_mix_df<nv_dielectric_function, nv_para_brugge_df>(std::move(name)) {
  type_spec = "Bruggeman model";
  plotpara_real->title = "Bruggeman DF";
}

void nv_brugge_df::prepare_formula() {
  const double f = parameters().volume_fraction;
  // Needs f within 0..1, otherwise the root's argument turns negative. For f = 0.5, s = 1.414,
  // giving n_l_ = 0.029 and n_u_ = 0.971; at f = 0 both are 1/3.
  const double s = std::sqrt(8.0 * f * (1.0 - f));
  n_l_ = (1.0 + f - s) / 3.0;
  n_u_ = (1.0 + f + s) / 3.0;
}

std::complex<float> nv_brugge_df::mix_on_grid(std::complex<float> e_m, std::complex<float> e_p) {
  const double f = parameters().volume_fraction;
  double tr, ti;
  calc_t_double(e_m.real(), e_m.imag(), e_p.real(), e_p.imag(), tr, ti);
  double w1r, w1i, w2r, w2i;
  cd_sqrt_no_imag_correction(tr - n_l_, ti, w1r, w1i);
  cd_sqrt_no_imag_correction(tr - n_u_, ti, w2r, w2i);
  const std::complex<double> t(tr, ti);
  // The two roots stay separate factors: one root of the product could land on the other branch.
  const std::complex<double> q = (t - 3.0 * f + 1.0) + 3.0 * std::complex<double>(w1r, w1i) * std::complex<double>(w2r, w2i);
  const std::complex<double> e = std::complex<double>(e_m.real(), e_m.imag()) * q / (4.0 * t);
  const auto im = static_cast<float>(e.imag());
  return {static_cast<float>(e.real()), im < 0.0f ? 0.0f : im};
}

std::complex<float> nv_brugge_df::mix_explicitly(std::complex<float> e_m, std::complex<float> e_p) {
  const float f = parameters().volume_fraction;
  float tr, ti;
  calc_t(e_m.real(), e_m.imag(), e_p.real(), e_p.imag(), tr, ti);
  float w1r, w1i, w2r, w2i;
  c_sqrt(tr - static_cast<float>(n_l_), ti, w1r, w1i);
  c_sqrt(tr - static_cast<float>(n_u_), ti, w2r, w2i);
  const std::complex<float> t(tr, ti);
  const std::complex<float> q = (t - 3.0f * f + 1.0f) + 3.0f * std::complex<float>(w1r, w1i) * std::complex<float>(w2r, w2i);
  return e_m * q / (4.0f * t);
}
