#pragma once
// Pieces shared by the compact plate kernels (coherent multilayer kernel and
// ellipsometric kernel); internal to the layers library.

#include <cmath>
#include <span>
#include <vector>

#include "layers/computational_layer.h"
#include "layers/optics_math.h"

namespace layers::plate_kernel {

// Admittances of one entry for both polarisations (index 0 s, 1 p):
//   q = sqrt(eps - eps_a sin^2 theta) with Im q >= 0, eta_s = q, eta_p = q / eps
// (the compact kernels' convention; kernel_steps.h says why the stack path's
// Y_p = eps / q stands beside it).
// eps counts as transparent when Im eps < transparent_below; Im q is then 0 or
// q is purely imaginary. Degenerate values are capped as the kernels require:
// |eps|^2 at least 1e-10, Im q = 1e10 when Re q does not exceed re_q_floor.
// Below the light line (P = Re eps - eps_a sin^2 theta < 0) the root is taken
// from Im q = sqrt((m - P)/2) so that a metal with a tiny Im eps does not
// cancel to an opaque layer.
struct admittance {
  zd q;
  zd eta[2];
};

[[gnu::always_inline]] inline admittance entry_admittances(const computational_layer& L, double eps_a_s2,
                                                           double transparent_below, double re_q_floor) {
  const double re = L.re_epsilon, im = L.im_epsilon;
  const double P = re - eps_a_s2;
  double qr, qi, M;
  if (im < transparent_below) {
    if (P >= 0.0) {
      qr = std::sqrt(P);
      qi = 0.0;
    } else {
      qr = 0.0;
      qi = std::sqrt(-P);
    }
    M = re * re;
    if (M < 1e-10) M = 1e-10;  // eps = 0: keep eta_p finite
  } else {
    const double m = std::sqrt(P * P + im * im);
    M = re * re + im * im;
    if (M < 1e-10) M = 1e-10;
    if (P >= 0.0) {
      qr = std::sqrt((m + P) * 0.5);
      qi = qr > re_q_floor ? im / (2.0 * qr) : 1e10;
    } else {  // m + P would cancel: take the root from m - P
      qi = std::sqrt((m - P) * 0.5);
      qr = im / (2.0 * qi);
    }
  }
  const double f = 1.0 / M;
  admittance a;
  a.q = {qr, qi};
  a.eta[0] = a.q;
  a.eta[1] = {(qr * re + qi * im) * f, (qi * re - qr * im) * f};
  return a;
}

inline void corrections_of(const computational_layer& L, double& rho_corr, double& tau_corr) {
  if (L.has_rough_interface) {
    rho_corr = L.rho_correction;
    tau_corr = L.tau_correction;
  } else {
    rho_corr = 1.0;
    tau_corr = 1.0;
  }
}

// Plate table: 0, every non-coherent entry from 1 to N-2, then N-1.
inline int vorbereitung(std::span<const computational_layer> layers, std::vector<int>& number_array) {
  const int N = static_cast<int>(layers.size());
  number_array.resize(static_cast<std::size_t>(N));
  int P = 0;
  number_array[P++] = 0;
  for (int i = 1; i <= N - 2; ++i)
    if (!layers[static_cast<std::size_t>(i)].coherent) number_array[static_cast<std::size_t>(P++)] = i;
  number_array[static_cast<std::size_t>(P)] = N - 1;
  return P;  // position of the last element: the number of plates plus one
}

}  // namespace layers::plate_kernel
