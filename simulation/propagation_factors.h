#pragma once
// Propagation factor of a plane wave inside a layer over a distance s (cm):
// F(s) = exp(i k q s), k = 2 pi nu (nu in 1/cm), q the generalised index of
// the layer (Im q >= 0: the wave decays in +s). With k q s = w + i v,
//   F(s) = exp(-v) (cos w + i sin w),  F(-s) = exp(v) (cos w - i sin w),
// so one sine and cosine serve both directions.

#include <cmath>
#include <complex>

struct propagation_factors {
  std::complex<double> forward, back;  // F(s), F(-s)
};

inline propagation_factors propagation_pair(double k, std::complex<double> q, double s) {
  const double ks = k * s, w = ks * q.real(), v = ks * q.imag();
  const double c = std::cos(w), sn = std::sin(w);
  const double down = std::exp(-v), up = std::exp(v);
  return {{down * c, down * sn}, {up * c, -up * sn}};
}

inline std::complex<double> propagation_factor(double k, std::complex<double> q, double s) {
  const double ks = k * s, w = ks * q.real(), v = ks * q.imag();
  const double down = std::exp(-v);
  return {down * std::cos(w), down * std::sin(w)};
}

// Squared modulus of the electric field of the two waves in a layer of
// dielectric function eps and generalised index q, A and B the tangential
// amplitudes of the waves travelling in and against the direction of
// incidence: s: |A + B|^2; p: the tangential part |A + B|^2 and the normal
// part |E_z|^2 = |xi / q|^2 |A - B|^2, E_z = -(xi / q)(A - B) from k.E = 0
// (so that eps E_z is continuous at the boundaries), xi^2 = eps - q^2 =
// (n_a sin theta)^2; no normal part where q is 0.
inline double field_squared(int pol, std::complex<double> eps, std::complex<double> q, std::complex<double> A,
                            std::complex<double> B) {
  double field = std::norm(A + B);
  if (pol == 1 && std::norm(q) > 0.0) field += std::abs((eps - q * q).real()) / std::norm(q) * std::norm(A - B);
  return field;
}
