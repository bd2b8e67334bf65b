#pragma once
// Psi and Delta of a bare substrate from the Fresnel amplitude coefficients,
// for checking ellipsometry against a closed form.

#include <cmath>
#include <complex>
#include <numbers>
#include <utility>

// Psi and Delta (degrees, Delta in 0 .. 360) of a bare substrate of complex
// index n seen from air at angle phi (degrees), from
// r_s = (cos phi - n cos t) / (cos phi + n cos t) and
// r_p = (n cos phi - cos t) / (n cos phi + cos t), n sin t = sin phi:
// tan Psi e^(i Delta) = r_p / r_s.
inline std::pair<double, double> substrate_psi_delta(std::complex<double> n, double phi_degrees) {
  const double phi = phi_degrees * std::numbers::pi / 180.0;
  const std::complex<double> cos_t = std::sqrt(1.0 - std::pow(std::sin(phi) / n, 2));
  const std::complex<double> rs = (std::cos(phi) - n * cos_t) / (std::cos(phi) + n * cos_t);
  const std::complex<double> rp = (n * std::cos(phi) - cos_t) / (n * std::cos(phi) + cos_t);
  const std::complex<double> rho = rp / rs;
  double delta = std::arg(rho) * 180.0 / std::numbers::pi;
  if (delta < 0) delta += 360.0;
  return {std::atan(std::abs(rho)) * 180.0 / std::numbers::pi, delta};
}
