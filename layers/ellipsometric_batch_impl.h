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
// routine. The combination at a plate and the final values run in the lanes
// too, with the operations of combine and result_of (ellipsometric_kernel.cpp):
// their double steps in the double lanes, their Single steps in float lanes
// of the same count, their branches as lane selects.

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

using batch_detail::package_v;

template <class V>
inline scalar_pair lane_of(cv<V> z, int l) {
  return {z.re[l], z.im[l]};
}

using batch_detail::fsplat;
using batch_detail::single_of_t;
using batch_detail::to_double;
using batch_detail::to_single;

template <class F>
inline F fsqrt(F x) {
  if constexpr (std::is_same_v<F, float>)
    return std::sqrt(x);
  else if constexpr (sizeof(F) == 16)
    return reinterpret_cast<F>(_mm_sqrt_ps(reinterpret_cast<__m128>(x)));
#if defined(__AVX__)
  else if constexpr (sizeof(F) == 32)
    return reinterpret_cast<F>(_mm256_sqrt_ps(reinterpret_cast<__m256>(x)));
#endif
  else {
    for (std::size_t l = 0; l < sizeof(F) / sizeof(float); ++l) x[l] = std::sqrt(x[l]);
    return x;
  }
}
// Lanes where the mask does not hold (a single value's mask is a bool, or an
// int where two were combined).
template <class M>
inline auto not_v(M m) {
  if constexpr (std::is_integral_v<M>)
    return !m;
  else
    return ~m;
}
// Lane l of float lanes.
template <class F>
inline float lane_value(F x, std::size_t l) {
  if constexpr (std::is_same_v<F, float>) {
    (void)l;
    return x;
  } else {
    return x[l];
  }
}

template <class F>
struct cf {  // Single complex numbers of the lanes (c_mult, c_add, scale_s of optics_math)
  F re, im;
};
template <class F>
inline cf<F> c_mult_v(cf<F> a, cf<F> b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
template <class F>
inline cf<F> c_add_v(cf<F> a, cf<F> b) {
  return {a.re + b.re, a.im + b.im};
}
template <class F>
inline cf<F> scale_v(cf<F> a, F f) {
  return {a.re * f, a.im * f};
}
// c_div: a / b, 1 + 0i where |b|^2 is 0 or the quotient is not finite.
template <class F>
inline cf<F> c_div_v(cf<F> a, cf<F> b) {
  const F m = b.re * b.re + b.im * b.im;
  cf<F> q{(a.re * b.re + a.im * b.im) / m, (a.im * b.re - a.re * b.im) / m};
  constexpr float largest = 3.40282347e+38f;
  const auto bad =
      (m == 0.0f) | not_v((q.re >= -largest) & (q.re <= largest)) | not_v((q.im >= -largest) & (q.im <= largest));
  q.re = bad ? fsplat<F>(1.0f) : q.re;
  q.im = bad ? fsplat<F>(0.0f) : q.im;
  return q;
}
// single_of(cmul(conj_of(a), b)): the product in doubles, rounded to Singles.
template <class V>
inline cf<single_of_t<V>> conj_times_v(cv<V> a, cv<V> b) {
  const cv<V> p = cv<V>{a.re, -a.im} * b;
  return {to_single(p.re), to_single(p.im)};
}

// The plates' system: s (index 0) and p intensities and the cross term
// X = conj(r_p) r_s, in Singles; zero (value-initialised) before the first plate.
template <class V>
struct plate_system_v {
  single_of_t<V> I[2];
  single_of_t<V> X_re, X_im;
};

// The packages of both polarisations (pk[0] s, pk[1] p) behind the plate
// with the given reflection orders and attenuation A, added to the system: per polarisation, with
// p1..p4 the squared moduli of R_AB, R_BA, T_AB, T_BA and x = p2 I A^2,
//   S = 1/(1 - x) (1e10 when |1 - x| <= 1e-10; all orders) or sum_j f_j x^(j-1) (Singles),
//   I = first + p3 p4 I A^2 S (first = p1, or f_0 p1), kept as a Single;
// the cross term in Singles with a = A: y = (a X)(a r_ba),
//   through = ((a t_ab)(a t_ba)) X, X = r_ab + through / (1 - y) (all orders)
//   or f_0 r_ab + through sum_j f_j y^(j-1).
template <class V>
inline void combine_v(plate_system_v<V>& sys, const package_v<V> pk[2], bool all_reflections, const float* factors,
                      V A) {
  using F = single_of_t<V>;
  for (int k = 0; k < 2; ++k) {
    const V p1 = batch_detail::norm2(pk[k].R_AB), p2 = batch_detail::norm2(pk[k].R_BA),
            p3 = batch_detail::norm2(pk[k].T_AB), p4 = batch_detail::norm2(pk[k].T_BA);
    const V I = to_double<V>(sys.I[k]);
    const batch_detail::plate_step_v<V> st = batch_detail::plate_step<V>(p2, I, A, all_reflections, factors);
    sys.I[k] = to_single(batch_detail::reflectance_across_plate<V>(p1, p3, p4, I, st, all_reflections, factors));
  }
  const F As = to_single(A);
  const cf<F> X{sys.X_re, sys.X_im};
  const cf<F> r_ab = conj_times_v(pk[1].R_AB, pk[0].R_AB);
  const cf<F> r_ba = conj_times_v(pk[1].R_BA, pk[0].R_BA);
  const cf<F> t_ab = conj_times_v(pk[1].T_AB, pk[0].T_AB);
  const cf<F> t_ba = conj_times_v(pk[1].T_BA, pk[0].T_BA);
  const cf<F> y = c_mult_v(scale_v(X, As), scale_v(r_ba, As));
  const cf<F> through = c_mult_v(c_mult_v(scale_v(t_ab, As), scale_v(t_ba, As)), X);
  cf<F> X_new;
  if (all_reflections) {
    X_new = c_add_v(r_ab, c_div_v(through, cf<F>{1.0f - y.re, -y.im}));
  } else {
    cf<F> sum{fsplat<F>(0.0f), fsplat<F>(0.0f)}, power{fsplat<F>(1.0f), fsplat<F>(0.0f)};
    for (int j = 1; j <= 6; ++j) {
      sum = c_add_v(sum, scale_v(power, fsplat<F>(factors[j])));
      power = c_mult_v(power, y);
    }
    X_new = c_add_v(scale_v(r_ab, fsplat<F>(factors[0])), c_mult_v(through, sum));
  }
  sys.X_re = X_new.re;
  sys.X_im = X_new.im;
}

// tan Psi, cos Delta and sin Delta of the finished system: tan Psi = sqrt(I_p / I_s), cos Delta = Re X / tan Psi / I_s,
// sin Delta = Im X / tan Psi / I_s in Singles; (0, 1, 0) when I_p + I_s < 1e-10,
// (1e10 or 0, 1, 0) when one polarisation is not reflected (I_s or I_p <= 0).
template <class V>
inline void result_v(const plate_system_v<V>& sys, point_values* out, std::size_t count) {
  using F = single_of_t<V>;
  const F I0 = sys.I[1], I90 = sys.I[0];
  const auto none = (I0 + I90) < 1e-10f;
  const auto one_only = (I0 <= 0.0f) | (I90 <= 0.0f);
  const F t = fsqrt(I0 / I90);
  const F c = sys.X_re / t / I90, sn = sys.X_im / t / I90;
  const F zero = fsplat<F>(0.0f), one = fsplat<F>(1.0f);
  const F t_one_only = (I90 <= 0.0f) ? fsplat<F>(1e10f) : zero;
  const F tan_psi = none ? zero : (one_only ? t_one_only : t);
  const auto plain = not_v(none | one_only);
  const F cos_delta = plain ? c : one, sin_delta = plain ? sn : zero;
  for (std::size_t l = 0; l < count; ++l)
    out[l] = {lane_value(tan_psi, l), lane_value(cos_delta, l), lane_value(sin_delta, l)};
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
      // plate_kernel::entry_admittances(L, eps_a_s2, 1e-9, 1e-10)
      return batch_detail::admittances_v<V>(column<V>(in.re, in, i, p0), column<V>(in.im, in, i, p0), eps_a_s2, 1e-9,
                                            1e-10);
    };
    auto correction_at = [&](int i) {
      return pl.rough[i] ? column<V>(in.rho_correction, in, i, p0) : splat<V>(1.0);
    };

    plate_system_v<V> sys{};
    V Absorption = splat<V>(1.0);
    int last_incoherent_layer = 0;
    batch_detail::admittance_v<V> a = admittance_at(0);
    cv<V> eta_H[2] = {a.eta[0], a.eta[1]};
    V rho_corr = correction_at(0);

    for (int p = 0; p < pl.P; ++p) {
      package_v<V> pk[2] = {batch_detail::empty_package<V>(), batch_detail::empty_package<V>()};
      cv<V> Phi{splat<V>(1.0), splat<V>(0.0)}, Phi2{splat<V>(1.0), splat<V>(0.0)};
      const int j = pl.number_array[p + 1];
      for (int i = pl.number_array[p] + 1; i < j; ++i) {
        a = admittance_at(i);
        for (int k = 0; k < 2; ++k) {
          const cv<V> rho = batch_detail::ellipsometric_fresnel_v(a.eta[k], eta_H[k], rho_corr);
          batch_detail::add_ellipsometric_interface_v(pk[k], rho, Phi, Phi2);
          eta_H[k] = a.eta[k];
        }
        rho_corr = correction_at(i);
        // phase: a = 2 pi nu d Im q, 0 when a >= 100, else exp(-a)(cos b + i sin b)
        const V w = two_pi_nu * pl.thickness[i];
        batch_detail::cut_phase_v(w * a.q.im, w * a.q.re, Phi, Phi2);
      }
      a = admittance_at(j);
      for (int k = 0; k < 2; ++k) {
        const cv<V> rho = batch_detail::ellipsometric_fresnel_v(a.eta[k], eta_H[k], rho_corr);
        batch_detail::add_ellipsometric_interface_v(pk[k], rho, Phi, Phi2);
        eta_H[k] = a.eta[k];
      }
      rho_corr = correction_at(j);
      combine_v(sys, pk, pl.all_reflections[last_incoherent_layer] != 0, pl.factors + 7 * last_incoherent_layer,
                Absorption);
      if (p + 1 < pl.P) {
        // plate attenuation: c = 4 pi nu d Im q, A = exp(-c), 0 when c >= 10
        const V c = 2.0 * two_pi_nu * pl.thickness[j] * a.q.im;
        for (int l = 0; l < W; ++l) Absorption[l] = c[l] >= 10.0 ? 0.0 : batch_detail::exp_of(-c[l]);
        last_incoherent_layer = j;
      }
    }
    const std::size_t count = in.points - p0 < static_cast<std::size_t>(W) ? in.points - p0 : W;
    result_v(sys, out + p0, count);
  }
}

// Reflection amplitude of one coherent part for light from entry `bottom`,
// with the operations of compute_generalized_refractive_index_values,
// range_coefficients and recursion_from_bottom (stack_kernel.cpp):
//   s^2 = (n_a sin theta)^2, n_a = Re sqrt(eps of the entrance), q_j = sqrt(eps_j - s^2) (Im q_j >= 0),
//   Y_j = q_j (s) or eps_j / q_j (p); boundary k between entries j-1 and j (j = top + k):
//   rho_k = (Y_(j-1) - Y_j)/(Y_(j-1) + Y_j), rho'_k = -rho_k, tau_k = 1 + rho_k, tau'_k = 1 + rho'_k,
//   the rho times and the tau times the factors of a rough interface of entry j-1;
//   P_j = exp_capped(2 pi i nu q_j d_j) (the library's exp, cos and sin, lane by lane);
//   R = rho'_1, then for j = top+1 .. bottom-1 (k = j - top + 1): X = R P_j^2,
//   D = 1 - rho_k X, R = rho'_k + tau_k tau'_k X / D (1e10 + 1e10 i where D = 0).
// The boundaries and layers are met in the order the recursion needs them,
// so nothing is stored between them.
template <class V>
void amplitude_batch(const amplitude_plan& pl, const columns& in, scalar_pair* out) {
  constexpr int W = width<V>;
  constexpr double pi = 3.14159265358979323846;
  using batch_detail::div_v;
  using batch_detail::generalized_root_v;
  using batch_detail::library_imag_sqrt;
  for (std::size_t p0 = 0; p0 < in.points; p0 += W) {
    const V wn = column<V>(in.wavenumber, in, 0, p0);
    V ss;
    {
      const V er = column<V>(in.re, in, pl.entrance, p0);
      const V ei = column<V>(in.im, in, pl.entrance, p0);
      if (bits_of((ei == 0.0) & (er > 0.0)) == (1 << W) - 1) {
        // a lossless entrance in every lane: the library root is sqrt(Re eps)
        const V s = vsqrt(er) * pl.sin_alpha;
        ss = s * s;
      } else {
        for (int l = 0; l < W; ++l) {
          const double s = library_imag_sqrt(er[l], ei[l]).re * pl.sin_alpha;
          ss[l] = s * s;
        }
      }
    }
    // q and the admittance of entry j
    auto entry = [&](int j, cv<V>& q) {
      const cv<V> eps{column<V>(in.re, in, j, p0), column<V>(in.im, in, j, p0)};
      q = generalized_root_v<V>(eps.re - ss, eps.im - 0.0);
      return pl.pol == 0 ? q : div_v(eps, q);
    };
    // boundary between entries j-1 (admittance Y_prev) and j (Y)
    auto boundary_at = [&](int j, cv<V> Y_prev, cv<V> Y, cv<V>* c) {
      const bool rough = pl.rough[j - 1] != 0;
      const V fr = rough ? column<V>(in.rho_correction, in, j - 1, p0) : splat<V>(1.0);
      const V ft = rough ? column<V>(in.tau_correction, in, j - 1, p0) : splat<V>(1.0);
      batch_detail::boundary_into<V>(c, Y_prev, Y, rough, fr, ft);
    };
    const V two_pi_nu = 2.0 * pi * wn;
    cv<V> q;
    cv<V> Y_prev = entry(pl.top, q);
    cv<V> q_j;
    cv<V> Y = entry(pl.top + 1, q_j);
    cv<V> first[batch_detail::boundary_slots];
    boundary_at(pl.top + 1, Y_prev, Y, first);
    cv<V> R = first[batch_detail::b_rho_r];
    for (int j = pl.top + 1; j < pl.bottom; ++j) {
      // phase factor of layer j (q_j, Y of entry j in hand), then the boundary below it
      const V w = two_pi_nu * pl.thickness[j];
      const V a = (-w) * q_j.im, b = w * q_j.re;
      double re[W], im[W];
      for (int l = 0; l < W; ++l) {
        const scalar_pair e = capped_exp(a[l], b[l]);
        re[l] = e.re;
        im[l] = e.im;
      }
      cv<V> P;
      std::memcpy(&P.re, re, sizeof re);
      std::memcpy(&P.im, im, sizeof im);
      const cv<V> P2 = P * P;
      Y_prev = Y;
      Y = entry(j + 1, q_j);
      cv<V> c[batch_detail::boundary_slots];
      boundary_at(j + 1, Y_prev, Y, c);
      cv<V> unused_T{};
      batch_detail::recursion_step<false>(R, unused_T, c[batch_detail::b_rho], c[batch_detail::b_rho_r],
                                          c[batch_detail::b_tau_r], c[batch_detail::b_tt], P, P2);
    }
    for (int l = 0; l < W && p0 + static_cast<std::size_t>(l) < in.points; ++l)
      out[p0 + static_cast<std::size_t>(l)] = lane_of(R, l);
  }
}

}  // namespace
}  // namespace layers::ellipse_detail
