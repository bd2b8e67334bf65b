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
