/*
 * Mixes e_m and e_p one grid point at a time: calc_t supplies t, angle_0_2pi the angles of t and t
 * - 1, and from these comes the cube root w_, a member kept from point to point.
 */
#include "optical_constants/looyenga_mixture.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace {

// Angle of a + ib in (0, 2 pi].
long double angle_0_2pi(long double a, long double b) {
  constexpr long double pi = std::numbers::pi_v<long double>;
  if (a > 0) return b > 0 ? std::atan(b / a) : std::atan(b / a) + 2 * pi;
  if (a < 0) return b > 0 ? pi - std::atan(b / -a) : std::atan(b / a) + pi;
  if (b > 0) return pi / 2;
  if (b < 0) return 3 * pi / 2;
  return 2 * pi;  // a = b = 0 only for t = 1, whose modulus r2 = 0 makes w = 0
}

}  // namespace

Tlooy_df::Tlooy_df(std::string name) : basic_mix_df<TDielectric_function, TPara_looy_df>(std::move(name)) {
  type_spec = "Looyenga model";
  plotpara_real->title = "Looyenga DF";
}

std::complex<float> Tlooy_df::mix_on_grid(std::complex<float> e_m, std::complex<float> e_p) {
  const long double f = parameters().volume_fraction;
  float tr, ti;
  calc_t(e_m.real(), e_m.imag(), e_p.real(), e_p.imag(), tr, ti);
  const long double r1 = std::hypot(static_cast<long double>(tr), static_cast<long double>(ti));
  if (r1 == 0) {
    report_once("Divergence in Looyenga formula");
  } else {
    const long double r2 = std::hypot(static_cast<long double>(tr) - 1, static_cast<long double>(ti));
    const long double phi1 = angle_0_2pi(tr, ti);
    const long double phi2 = angle_0_2pi(static_cast<long double>(tr) - 1, ti);
    const long double psi = (phi2 - phi1) / 3;
    // The test keeps log(0) out: r2 is 0 when t = 1, and w_ is then 0.
    const long double m = r2 == 0 ? 0.0L : std::exp(std::log(r2 / r1) / 3);
    w_ = {m * std::cos(psi), m * std::sin(psi)};
  }
  // For e_m = 1, e_p = 8 and f = 0.5, t is -1/7 and t - 1 is -8/7; both angles are pi, so psi = 0,
  // m = 2, s = 1.5 and e = 3.375.
  const std::complex<long double> s = (1 - f) + f * w_;
  const std::complex<long double> e = std::complex<long double>(e_m.real(), e_m.imag()) * s * s * s;
  return {static_cast<float>(e.real()), static_cast<float>(e.imag())};
}
