#include "layers/ellipsometric_kernel.h"

#include <cmath>
#include <numbers>

#include "layers/ellipsometric_batch_detail.h"
#include "layers/lane_pair.h"
#include "layers/optics_math.h"
#include "layers/plate_kernel_common.h"

namespace layers {

namespace ellipse_detail {

namespace {

// Orders sum: 1/(1 - x) (all orders; 1e10 when |1 - x| <= 1e-10) or sum_j f_j x^(j-1) in Singles.
inline double orders_sum(bool all_reflections, const float* factors, double x) {
  if (all_reflections) {
    const double d = 1.0 - x;
    return std::fabs(d) <= 1e-10 ? 1e10 : 1.0 / d;
  }
  return plate_kernel::partial_orders_sum(factors, x);
}

inline complex_single single_of(complex z) { return {static_cast<float>(z.real()), static_cast<float>(z.imag())}; }
inline complex_single conj_times(complex a, complex b) { return single_of(cmul(conj_of(a), b)); }
inline complex_single scale_s(complex_single a, float f) { return {a.re * f, a.im * f}; }

inline complex complex_of(scalar_pair z) { return {z.re, z.im}; }

}  // namespace

// One compiled copy for the per-point kernel and the batch bodies.
void combine(plate_system& sys, const package pk[2], bool all_reflections, const float* factors, double A) {
  const double A2 = A * A;
  for (int k = 0; k < 2; ++k) {
    const double p1 = norm2(complex_of(pk[k].R_AB)), p2 = norm2(complex_of(pk[k].R_BA)),
                 p3 = norm2(complex_of(pk[k].T_AB)), p4 = norm2(complex_of(pk[k].T_BA));
    const double I = sys.I[k];
    const double S = orders_sum(all_reflections, factors, p2 * I * A2);
    const double first = all_reflections ? p1 : factors[0] * p1;
    sys.I[k] = static_cast<float>(first + p3 * p4 * I * A2 * S);
  }
  // cross term in Single complex arithmetic
  const float As = static_cast<float>(A);
  const complex_single X{sys.X_re, sys.X_im};
  const complex_single r_ab = conj_times(complex_of(pk[1].R_AB), complex_of(pk[0].R_AB));
  const complex_single r_ba = conj_times(complex_of(pk[1].R_BA), complex_of(pk[0].R_BA));
  const complex_single t_ab = conj_times(complex_of(pk[1].T_AB), complex_of(pk[0].T_AB));
  const complex_single t_ba = conj_times(complex_of(pk[1].T_BA), complex_of(pk[0].T_BA));
  const complex_single y = c_mult(scale_s(X, As), scale_s(r_ba, As));
  const complex_single through = c_mult(c_mult(scale_s(t_ab, As), scale_s(t_ba, As)), X);
  complex_single X_new;
  if (all_reflections) {
    X_new = c_add(r_ab, c_div(through, {1.0f - y.re, -y.im}));
  } else {
    complex_single sum{0.0f, 0.0f}, power{1.0f, 0.0f};
    for (int j = 1; j <= 6; ++j) {
      sum = c_add(sum, scale_s(power, factors[j]));
      power = c_mult(power, y);
    }
    X_new = c_add(scale_s(r_ab, factors[0]), c_mult(through, sum));
  }
  sys.X_re = X_new.re;
  sys.X_im = X_new.im;
}

point_values result_of(const plate_system& sys) {
  point_values result{0.0f, 1.0f, 0.0f};
  const float I0 = sys.I[1], I90 = sys.I[0];
  if (I0 + I90 < 1e-10f) return result;
  if (I0 <= 0.0f || I90 <= 0.0f) {
    // one polarisation not reflected at all: Delta is undefined
    result.tan_psi = I90 <= 0.0f ? 1e10f : 0.0f;
    return result;
  }
  result.tan_psi = std::sqrt(I0 / I90);
  result.cos_delta = sys.X_re / result.tan_psi / I90;
  result.sin_delta = sys.X_im / result.tan_psi / I90;
  return result;
}

}  // namespace ellipse_detail

namespace {

constexpr double pi = std::numbers::pi;
using namespace plate_kernel;

struct package {
  complex R_AB{0, 0}, R_BA{0, 0}, T_AB{1, 0}, T_BA{1, 0};
};

// rho = (eta_i - eta_H) conj(eta_i + eta_H) / m, m = |eta_i + eta_H|^2 at least 1e-10; times rho_corr.
inline complex fresnel(complex eta_i, complex eta_H, double rho_corr) {
  const complex sum = eta_i + eta_H;
  double m = norm2(sum);
  if (m < 1e-10) m = 1e-10;
  const complex rho = scale(cmul(eta_i - eta_H, conj_of(sum)), 1.0 / m);
  return scale(rho, rho_corr);
}

// X = R_AB Phi2, D = 1 + rho X, 1/D = conj(D)/|D|^2 (1/|D|^2 = 1e10 when |D|^2 <= 1e-10);
// R_AB = (rho + X)/D, R_BA = R_BA - rho (T_AB Phi)(T_BA Phi)/D,
// T_AB = (1 + rho) T_AB Phi / D, T_BA = (1 - rho) T_BA Phi / D.
inline void add_interface(package& pk, complex rho, complex Phi, complex Phi2) {
  const complex X = cmul(pk.R_AB, Phi2);
  const complex D = complex{1.0, 0.0} + cmul(rho, X);
  const double m = norm2(D);
  const double inv_m = m <= 1e-10 ? 1e10 : 1.0 / m;
  const complex inv_D = scale(conj_of(D), inv_m);
  const complex T_AB_Phi = cmul(pk.T_AB, Phi), T_BA_Phi = cmul(pk.T_BA, Phi);
  const complex R_AB = cmul(rho + X, inv_D);
  const complex R_BA = pk.R_BA - cmul(cmul(rho, cmul(T_AB_Phi, T_BA_Phi)), inv_D);
  const complex T_AB = cmul(cmul(complex{1.0 + rho.real(), rho.imag()}, T_AB_Phi), inv_D);
  const complex T_BA = cmul(cmul(complex{1.0 - rho.real(), -rho.imag()}, T_BA_Phi), inv_D);
  pk = {R_AB, R_BA, T_AB, T_BA};
}

// Phi = exp(-a)(cos b + i sin b) with a = 2 pi nu d Im q, b = 2 pi nu d Re q
// (0 when a >= 100), by the polynomials the batch kernels share; Phi2 = Phi^2.
inline void phase_of(double two_pi_nu_d, complex q, complex& Phi, complex& Phi2) {
  const double a = two_pi_nu_d * q.imag();
  if (a >= 100.0) {
    Phi = Phi2 = {0, 0};
    return;
  }
  const double b = two_pi_nu_d * q.real();
  const zd P = lanes::damped_phase(a, b);
  Phi = {P.re, P.im};
  Phi2 = cmul(Phi, Phi);
}

}  // namespace

ellipsometric_values basic_ellipse_calculation(std::span<const computational_layer> layers, optics_workspace& ws,
                                               float wavenumber, float incidence_angle) {
  ellipsometric_values result;
  const int N = static_cast<int>(layers.size());
  if (N < 2) return result;
  double nu = wavenumber;
  if (wavenumber == 0.0f) nu = 0.00001;
  float angle = incidence_angle;
  if (angle >= 90.0f) angle = 89.9f;
  const double sn = std::sin(static_cast<double>(angle) * pi / 180.0);
  const double Sinus_Quadrad = sn * sn;
  const int P = vorbereitung(layers, ws.number_array);

  double eps_a = layers[static_cast<std::size_t>(N - 1)].re_epsilon;
  if (eps_a == 0.0) eps_a = 1.0;
  const double eps_a_s2 = eps_a * Sinus_Quadrad;
  const double two_pi_nu = 2.0 * pi * nu;

  ellipse_detail::plate_system sys{};
  double Absorption = 1.0;
  int last_incoherent_layer = 0;
  admittance a = eta_berechnung(layers[0], eps_a_s2, 1e-9, 1e-10);
  complex eta_H[2] = {complex_of(a.eta[0]), complex_of(a.eta[1])};
  double rho_corr, tau_corr;
  corrections_of(layers[0], rho_corr, tau_corr);

  for (int p = 0; p < P; ++p) {
    package pk[2];
    complex Phi{1, 0}, Phi2{1, 0};
    const int j = ws.number_array[static_cast<std::size_t>(p + 1)];
    for (int i = ws.number_array[static_cast<std::size_t>(p)] + 1; i < j; ++i) {
      const computational_layer& L = layers[static_cast<std::size_t>(i)];
      a = eta_berechnung(L, eps_a_s2, 1e-9, 1e-10);
      for (int k = 0; k < 2; ++k) {
        add_interface(pk[k], fresnel(complex_of(a.eta[k]), eta_H[k], rho_corr), Phi, Phi2);
        eta_H[k] = complex_of(a.eta[k]);
      }
      corrections_of(L, rho_corr, tau_corr);
      phase_of(two_pi_nu * L.thickness, complex_of(a.q), Phi, Phi2);
    }
    const computational_layer& plate = layers[static_cast<std::size_t>(j)];
    a = eta_berechnung(plate, eps_a_s2, 1e-9, 1e-10);
    for (int k = 0; k < 2; ++k) {
      add_interface(pk[k], fresnel(complex_of(a.eta[k]), eta_H[k], rho_corr), Phi, Phi2);
      eta_H[k] = complex_of(a.eta[k]);
    }
    corrections_of(plate, rho_corr, tau_corr);
    {
      const computational_layer& last = layers[static_cast<std::size_t>(last_incoherent_layer)];
      ellipse_detail::package both[2];
      for (int k = 0; k < 2; ++k)
        both[k] = {{pk[k].R_AB.real(), pk[k].R_AB.imag()},
                   {pk[k].R_BA.real(), pk[k].R_BA.imag()},
                   {pk[k].T_AB.real(), pk[k].T_AB.imag()},
                   {pk[k].T_BA.real(), pk[k].T_BA.imag()}};
      ellipse_detail::combine(sys, both, last.incoherent_all_reflections, last.incoherent_reflection_factors.data(),
                              Absorption);
    }
    if (p + 1 < P) {
      // plate attenuation: c = 4 pi nu d Im q, A = exp(-c), 0 when c >= 10
      const double c = 2.0 * two_pi_nu * plate.thickness * a.q.im;
      Absorption = c >= 10.0 ? 0.0 : std::exp(-c);
      last_incoherent_layer = j;
    }
  }

  const ellipse_detail::point_values v = ellipse_detail::result_of(sys);
  result.tan_psi = v.tan_psi;
  result.cos_delta = v.cos_delta;
  result.sin_delta = v.sin_delta;
  return result;
}

void calculate_ellipse(std::span<computational_layer> layers, optics_workspace& ws, float wavenumber,
                       float incidence_angle, float& tan_psi, float& cos_delta, float& sin_delta) {
  prepare_wavenumber(layers, wavenumber);
  const ellipsometric_values v = basic_ellipse_calculation(layers, ws, wavenumber, incidence_angle);
  tan_psi = v.tan_psi;
  cos_delta = v.cos_delta;
  sin_delta = v.sin_delta;
}

}  // namespace layers
