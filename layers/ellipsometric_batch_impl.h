#pragma once
// Vector body of the ellipsometric batch, included by ellipsometric_batch.cpp
// (two points per vector, SSE2), ellipsometric_batch_avx2.cpp (four) and
// ellipsometric_batch_avx512.cpp (eight). Everything here has internal
// linkage, so each file keeps its own copy.
//
// The lanes hold neighbouring points of the wavenumber grid. The coherent
// packages (the per-layer work) run in the lanes with exactly the operations
// of basic_ellipse_calculation (ellipsometric_kernel.cpp) in the same order,
// no fused multiply-add (-ffp-contract=off for these files), its branches as
// lane selects; lanes whose phase leaves the polynomial range take the scalar
// routine. The combination at a plate and the final values (Singles) run
// point by point through the routines the per-point kernel calls itself.

#include "layers/batch_kernel_impl.h"
#include "layers/ellipsometric_batch_detail.h"

namespace layers::ellipse_detail {
namespace {

using batch_detail::cv;
using batch_detail::sel;
using batch_detail::splat;
using batch_detail::bits_of;
using batch_detail::vabs;
using batch_detail::vsqrt;
using batch_detail::width;

template <class V>
inline V column(const float* c, const columns& in, int i, std::size_t p0) {
  return batch_detail::load<V>(c, in, static_cast<std::size_t>(i), p0);
}

// rho = (eta_i - eta_H) conj(eta_i + eta_H) / m, m = |eta_i + eta_H|^2 at least 1e-10; times rho_corr.
template <class V>
inline cv<V> fresnel_v(cv<V> eta_i, cv<V> eta_H, V rho_corr) {
  const cv<V> sum = eta_i + eta_H;
  V m = sum.re * sum.re + sum.im * sum.im;
  m = sel<V>(m < 1e-10, splat<V>(1e-10), m);
  const cv<V> conj_sum{sum.re, -sum.im};
  const cv<V> product = (eta_i - eta_H) * conj_sum;
  const V f = 1.0 / m;
  const cv<V> rho{product.re * f, product.im * f};
  return {rho.re * rho_corr, rho.im * rho_corr};
}

template <class V>
struct package_v {
  cv<V> R_AB, R_BA, T_AB, T_BA;
};

// X = R_AB Phi2, D = 1 + rho X, 1/D = conj(D)/|D|^2 (1/|D|^2 = 1e10 when |D|^2 <= 1e-10);
// R_AB = (rho + X)/D, R_BA = R_BA - rho (T_AB Phi)(T_BA Phi)/D,
// T_AB = (1 + rho) T_AB Phi / D, T_BA = (1 - rho) T_BA Phi / D.
template <class V>
inline void add_interface_v(package_v<V>& pk, cv<V> rho, cv<V> Phi, cv<V> Phi2) {
  const cv<V> X = pk.R_AB * Phi2;
  const cv<V> rX = rho * X;
  const cv<V> D{1.0 + rX.re, 0.0 + rX.im};
  const V m = D.re * D.re + D.im * D.im;
  const V inv_m = sel<V>(m <= 1e-10, splat<V>(1e10), 1.0 / m);
  const cv<V> inv_D{D.re * inv_m, (-D.im) * inv_m};
  const cv<V> T_AB_Phi = pk.T_AB * Phi, T_BA_Phi = pk.T_BA * Phi;
  const cv<V> R_AB = (rho + X) * inv_D;
  const cv<V> R_BA = pk.R_BA - (rho * (T_AB_Phi * T_BA_Phi)) * inv_D;
  const cv<V> T_AB = (cv<V>{1.0 + rho.re, rho.im} * T_AB_Phi) * inv_D;
  const cv<V> T_BA = (cv<V>{1.0 - rho.re, -rho.im} * T_BA_Phi) * inv_D;
  pk = {R_AB, R_BA, T_AB, T_BA};
}

template <class V>
inline scalar_pair lane_of(cv<V> z, int l) {
  return {z.re[l], z.im[l]};
}

template <class V>
void ellipse_batch(const plain_plan& pl, const columns& in, point_values* out) {
  constexpr int W = width<V>;
  constexpr double pi = 3.14159265358979323846;
  const int N = pl.N;
  for (std::size_t p0 = 0; p0 < in.points; p0 += W) {
    const V wn = column<V>(in.wavenumber, in, 0, p0);
    const V nu = sel<V>(wn == 0.0, splat<V>(0.00001), wn);
    V eps_a = column<V>(in.re, in, N - 1, p0);
    eps_a = sel<V>(eps_a == 0.0, splat<V>(1.0), eps_a);
    const V eps_a_s2 = eps_a * pl.s2;
    const V two_pi_nu = 2.0 * pi * nu;
    auto admittance_at = [&](int i) {
      // plate_kernel::eta_berechnung(L, eps_a_s2, 1e-9, 1e-10)
      return batch_detail::admittances_v<V>(column<V>(in.re, in, i, p0), column<V>(in.im, in, i, p0), eps_a_s2, 1e-9,
                                            1e-10);
    };
    auto correction_at = [&](int i) {
      return pl.rough[i] ? column<V>(in.rho_correction, in, i, p0) : splat<V>(1.0);
    };

    plate_system sys[W] = {};
    V Absorption = splat<V>(1.0);
    int last_incoherent_layer = 0;
    batch_detail::admittance_v<V> a = admittance_at(0);
    cv<V> eta_H[2] = {a.eta[0], a.eta[1]};
    V rho_corr = correction_at(0);

    for (int p = 0; p < pl.P; ++p) {
      package_v<V> pk[2];
      for (auto& k : pk)
        k = {{splat<V>(0.0), splat<V>(0.0)}, {splat<V>(0.0), splat<V>(0.0)}, {splat<V>(1.0), splat<V>(0.0)},
             {splat<V>(1.0), splat<V>(0.0)}};
      cv<V> Phi{splat<V>(1.0), splat<V>(0.0)}, Phi2{splat<V>(1.0), splat<V>(0.0)};
      const int j = pl.number_array[p + 1];
      for (int i = pl.number_array[p] + 1; i < j; ++i) {
        a = admittance_at(i);
        for (int k = 0; k < 2; ++k) {
          add_interface_v(pk[k], fresnel_v(a.eta[k], eta_H[k], rho_corr), Phi, Phi2);
          eta_H[k] = a.eta[k];
        }
        rho_corr = correction_at(i);
        // phase: a = 2 pi nu d Im q, 0 when a >= 100, else exp(-a)(cos b + i sin b)
        const V w = two_pi_nu * pl.thickness[i];
        batch_detail::cut_phase_v(w * a.q.im, w * a.q.re, Phi, Phi2);
      }
      a = admittance_at(j);
      for (int k = 0; k < 2; ++k) {
        add_interface_v(pk[k], fresnel_v(a.eta[k], eta_H[k], rho_corr), Phi, Phi2);
        eta_H[k] = a.eta[k];
      }
      rho_corr = correction_at(j);
      const bool all = pl.all_reflections[last_incoherent_layer] != 0;
      const float* factors = pl.factors + 7 * last_incoherent_layer;
      for (int l = 0; l < W; ++l) {
        package both[2];
        for (int k = 0; k < 2; ++k)
          both[k] = {lane_of(pk[k].R_AB, l), lane_of(pk[k].R_BA, l), lane_of(pk[k].T_AB, l), lane_of(pk[k].T_BA, l)};
        combine(sys[l], both, all, factors, Absorption[l]);
      }
      if (p + 1 < pl.P) {
        // plate attenuation: c = 4 pi nu d Im q, A = exp(-c), 0 when c >= 10
        const V c = 2.0 * two_pi_nu * pl.thickness[j] * a.q.im;
        for (int l = 0; l < W; ++l) Absorption[l] = c[l] >= 10.0 ? 0.0 : batch_detail::exp_of(-c[l]);
        last_incoherent_layer = j;
      }
    }
    for (int l = 0; l < W && p0 + static_cast<std::size_t>(l) < in.points; ++l)
      out[p0 + static_cast<std::size_t>(l)] = result_of(sys[l]);
  }
}

}  // namespace
}  // namespace layers::ellipse_detail
