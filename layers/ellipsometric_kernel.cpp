/*
 * Computes tan Psi, cos Delta and sin Delta for one wavenumber and angle by walking the list from
 * entry 0 up to the entry the light comes from. Between two plates, interfaces are added to an
 * amplitude package for each polarisation; at each plate the finished pair is folded into the
 * intensity system, weighted with the attenuation of the plate before it. The loop carries the
 * admittance, roughness factors and phase of the entry below from step to step, so the order of
 * the updates matters.
 */
#include "layers/ellipsometric_kernel.h"

#include <cmath>
#include <numbers>

#include "layers/ellipsometric_batch_impl.h"
#include "layers/kernel_steps.h"
#include "layers/lane_pair.h"
#include "layers/optics_math.h"
#include "layers/plate_kernel_common.h"

namespace layers {

namespace {

constexpr double pi = std::numbers::pi;
using namespace plate_kernel;

using batch_detail::cv;
using lane_package = batch_detail::package_v<double>;

inline cv<double> cv_of(zd z) { return {z.re, z.im}; }

// The interface between the entry of admittance eta_i and the one below it
// (eta_H, with its rough-interface factor rho_corr) in front of the package.
inline void add_interface(lane_package& pk, cv<double> eta_i, cv<double> eta_H, double rho_corr, cv<double> Phi,
                          cv<double> Phi2) {
  batch_detail::add_ellipsometric_interface_v(pk, batch_detail::ellipsometric_fresnel_v(eta_i, eta_H, rho_corr), Phi,
                                              Phi2);
}

// Phi = exp(-a)(cos b + i sin b) with a = 2 pi nu d Im q, b = 2 pi nu d Re q
// (0 when a >= 100), by the polynomials the batch kernels share; Phi2 = Phi^2.
inline void phase_of(double two_pi_nu_d, zd q, cv<double>& Phi, cv<double>& Phi2) {
  // The field amplitude decays with 2 pi nu d Im q, half the exponent used for plate intensities.
  // At a = 100 the factor is about 4e-44, so nothing below the layer contributes any more.
  const double a = two_pi_nu_d * q.im;
  if (a >= 100.0) {
    Phi = Phi2 = {0, 0};
    return;
  }
  const double b = two_pi_nu_d * q.re;
  Phi = cv_of(lanes::damped_phase(a, b));
  Phi2 = Phi * Phi;
}

}  // namespace

ellipsometric_values basic_ellipse_calculation(std::span<const computational_layer> layers, optics_workspace& ws,
                                               float wavenumber, float incidence_angle) {
  ellipsometric_values result;
  const int N = static_cast<int>(layers.size());
  // A shorter list has no interface, so the defaults (0, 1, 0) are returned.
  if (N < 2) return result;
  double nu = wavenumber;
  if (wavenumber == 0.0f) nu = 0.00001;
  float angle = incidence_angle;
  if (angle >= 90.0f) angle = 89.9f;
  const double sn = std::sin(static_cast<double>(angle) * pi / 180.0);
  const double Sinus_Quadrad = sn * sn;
  const int P = vorbereitung(layers, ws.number_array);

  // eps_a sin^2 is the same in every entry because the tangential wave vector is conserved: eps_a
  // = 2.25 at 30 degrees gives 0.5625. Only the real part is used, and an eps of 0 counts as 1.
  double eps_a = layers[static_cast<std::size_t>(N - 1)].re_epsilon;
  if (eps_a == 0.0) eps_a = 1.0;
  const double eps_a_s2 = eps_a * Sinus_Quadrad;
  const double two_pi_nu = 2.0 * pi * nu;

  ellipse_detail::plate_system_v<double> sys{};
  // Nothing lies before the first package, so it is combined unattenuated.
  double Absorption = 1.0;
  int last_incoherent_layer = 0;
  admittance a = entry_admittances(layers[0], eps_a_s2, 1e-9, 1e-10);
  cv<double> eta_H[2] = {cv_of(a.eta[0]), cv_of(a.eta[1])};
  double rho_corr, tau_corr;
  corrections_of(layers[0], rho_corr, tau_corr);

  for (int p = 0; p < P; ++p) {
    lane_package pk[2] = {batch_detail::empty_package<double>(), batch_detail::empty_package<double>()};
    // A package starts with phase factor 1: the thickness of the plate below enters only through
    // Absorption.
    cv<double> Phi{1, 0}, Phi2{1, 0};
    const int j = ws.number_array[static_cast<std::size_t>(p + 1)];
    for (int i = ws.number_array[static_cast<std::size_t>(p)] + 1; i < j; ++i) {
      const computational_layer& L = layers[static_cast<std::size_t>(i)];
      a = entry_admittances(L, eps_a_s2, 1e-9, 1e-10);
      // Both polarisations share one phase, as q does not depend on k.
      for (int k = 0; k < 2; ++k) {
        add_interface(pk[k], cv_of(a.eta[k]), eta_H[k], rho_corr, Phi, Phi2);
        eta_H[k] = cv_of(a.eta[k]);
      }
      // Roughness and phase of L belong to the next interface, so they are replaced only after the
      // one below L has been added.
      corrections_of(L, rho_corr, tau_corr);
      phase_of(two_pi_nu * L.thickness, a.q, Phi, Phi2);
    }
    const computational_layer& plate = layers[static_cast<std::size_t>(j)];
    a = entry_admittances(plate, eps_a_s2, 1e-9, 1e-10);
    for (int k = 0; k < 2; ++k) {
      add_interface(pk[k], cv_of(a.eta[k]), eta_H[k], rho_corr, Phi, Phi2);
      eta_H[k] = cv_of(a.eta[k]);
    }
    corrections_of(plate, rho_corr, tau_corr);
    {
      const computational_layer& last = layers[static_cast<std::size_t>(last_incoherent_layer)];
      // Absorption and last still describe the plate below this package; they move on to plate j
      // only afterwards.
      ellipse_detail::combine_v<double>(sys, pk, last.incoherent_all_reflections,
                                        last.incoherent_reflection_factors.data(), Absorption);
    }
    if (p + 1 < P) {
      // plate attenuation: c = 4 pi nu d Im q, A = exp(-c), 0 when c >= 10
      const double c = 2.0 * two_pi_nu * plate.thickness * a.q.im;
      Absorption = c >= 10.0 ? 0.0 : std::exp(-c);
      last_incoherent_layer = j;
    }
  }

  ellipse_detail::point_values v;
  ellipse_detail::result_v<double>(sys, &v, 1);
  result.tan_psi = v.tan_psi;
  result.cos_delta = v.cos_delta;
  result.sin_delta = v.sin_delta;
  return result;
}

void calculate_ellipse(std::span<computational_layer> layers, optics_workspace& ws, float wavenumber,
                       float incidence_angle, float& tan_psi, float& cos_delta, float& sin_delta) {
  // Must come first, as the calculation reads the current eps.
  prepare_wavenumber(layers, wavenumber);
  const ellipsometric_values v = basic_ellipse_calculation(layers, ws, wavenumber, incidence_angle);
  tan_psi = v.tan_psi;
  cos_delta = v.cos_delta;
  sin_delta = v.sin_delta;
}

}  // namespace layers
