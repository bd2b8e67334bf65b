#pragma once
// The steps of the layer kernels, written once for any lane width. V is
// double (one value: the per-point kernels) or a vector of doubles (two
// polarisations side by side, or 2, 4 or 8 neighbouring points of a grid:
// the batch kernels); cv<V> is a complex number in those lanes. Every lane
// performs the same operations in the same order, so a kernel gives bit for
// bit the same values at every width; a branch of the one-value form is a
// lane select of both sides, taken only when some lane needs it.
//
// Everything here has internal linkage, so that each file built for another
// instruction set (SSE2, AVX2, AVX-512) keeps its own copy and no body built
// with wider instructions serves the rest of the program.
//
// Conventions: amplitudes are ratios of tangential field amplitudes; a
// package holds R_AB, T_AB for light arriving from above it (the entrance
// side) and R_BA, T_BA for light from below; Phi = exp(2 pi i nu q d) is the
// phase factor of the entry below the new interface and Phi2 = Phi^2.
// Two admittance conventions stand side by side, on purpose: the compact
// kernels (coherent and ellipsometric) take eta_s = q and eta_p = q / eps with
// rho = (eta_i - eta_H)/(eta_i + eta_H) (eta_i the new entry, eta_H the one
// below), the stack path takes Y_s = q and Y_p = eps / q with
// rho = (Y_above - Y_below)/(Y_above + Y_below). For s the two rho are the
// same; for p they are of opposite sign (Y_p = 1 / eta_p): at normal incidence
// the compact kernels' r_p is -r_s and the stack path's is r_s. Every
// intensity is the same either way. The ellipsometric kernel's Delta is
// defined with its r_p and the stack path's amplitudes (part amplitudes, the
// phase of a coherent reflection) with theirs, so one convention for both
// would turn Delta or those amplitudes by 180 degrees and change the last
// bits of every p result.

#include <immintrin.h>

#include <cmath>
#include <type_traits>

namespace layers::batch_detail {
namespace {

// ---------------------------------------------------------------------------
// Lanes

template <class V>
constexpr int width = static_cast<int>(sizeof(V) / sizeof(double));

template <class V>
using mask_of = decltype(V{} < V{});

template <class V>
[[gnu::always_inline]] inline V splat(double x) {
  if constexpr (std::is_same_v<V, double>) {
    return x;
  } else {
    V v;
    for (int l = 0; l < width<V>; ++l) v[l] = x;
    return v;
  }
}

template <class V>
[[gnu::always_inline]] inline V vabs(V x) {
  if constexpr (std::is_same_v<V, double>) {
    return std::fabs(x);
  } else {
    using I = mask_of<V>;
    return reinterpret_cast<V>(reinterpret_cast<I>(x) & 0x7fffffffffffffffLL);
  }
}

template <class V>
[[gnu::always_inline]] inline V vsqrt(V x) {
  if constexpr (std::is_same_v<V, double>)
    return std::sqrt(x);
  else if constexpr (sizeof(V) == 16)
    return reinterpret_cast<V>(_mm_sqrt_pd(reinterpret_cast<__m128d>(x)));
#if defined(__AVX512F__)
  else if constexpr (sizeof(V) == 64)
    return reinterpret_cast<V>(_mm512_maskz_sqrt_pd(0xff, reinterpret_cast<__m512d>(x)));
#endif
  else
    return reinterpret_cast<V>(_mm256_sqrt_pd(reinterpret_cast<__m256d>(x)));
}

// One bit per lane where the mask holds (a single value's mask is a bool, or
// an int where two were combined with &).
template <class M>
[[gnu::always_inline]] inline int bits_of(M mask) {
  if constexpr (std::is_integral_v<M>)
    return mask ? 1 : 0;
  else if constexpr (sizeof(M) == 16)
    return _mm_movemask_pd(reinterpret_cast<__m128d>(mask));
#if defined(__AVX512F__)
  else if constexpr (sizeof(M) == 64)
    return static_cast<int>(_mm512_test_epi64_mask(reinterpret_cast<__m512i>(mask), reinterpret_cast<__m512i>(mask)));
#endif
  else
    return _mm256_movemask_pd(reinterpret_cast<__m256d>(mask));
}

// lane by lane: m ? a : b
template <class V>
[[gnu::always_inline]] inline V sel(mask_of<V> m, V a, V b) {
  return m ? a : b;
}

// Float lanes beside the double lanes V (the same count), for the Single
// steps; a float beside a double (the per-point kernel).
template <class V>
struct single_lanes {
  typedef float type __attribute__((vector_size(sizeof(V) / 2)));
};
template <>
struct single_lanes<double> {
  using type = float;
};
template <class V>
using single_of_t = typename single_lanes<V>::type;

template <class V>
[[gnu::always_inline]] inline single_of_t<V> to_single(V x) {
  if constexpr (std::is_same_v<V, double>)
    return static_cast<float>(x);
  else
    return __builtin_convertvector(x, single_of_t<V>);
}
template <class V>
[[gnu::always_inline]] inline V to_double(single_of_t<V> x) {
  if constexpr (std::is_same_v<V, double>)
    return static_cast<double>(x);
  else
    return __builtin_convertvector(x, V);
}
template <class F>
[[gnu::always_inline]] inline F fsplat(float x) {
  if constexpr (std::is_same_v<F, float>) {
    return x;
  } else {
    F v;
    for (std::size_t l = 0; l < sizeof(F) / sizeof(float); ++l) v[l] = x;
    return v;
  }
}
template <class V>
struct cv {  // complex numbers of the lanes
  V re, im;
};
template <class V>
[[gnu::always_inline]] inline cv<V> operator+(cv<V> a, cv<V> b) {
  return {a.re + b.re, a.im + b.im};
}
template <class V>
[[gnu::always_inline]] inline cv<V> operator-(cv<V> a, cv<V> b) {
  return {a.re - b.re, a.im - b.im};
}
template <class V>
[[gnu::always_inline]] inline cv<V> operator*(cv<V> a, cv<V> b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
template <class V>
[[gnu::always_inline]] inline cv<V> operator*(cv<V> a, V f) {
  return {a.re * f, a.im * f};
}
template <class V>
[[gnu::always_inline]] inline V norm2(cv<V> a) {
  return a.re * a.re + a.im * a.im;
}
template <class V>
[[gnu::always_inline]] inline cv<V> csplat(double re, double im) {
  return {splat<V>(re), splat<V>(im)};
}
// z where the mask holds, else w
template <class V>
[[gnu::always_inline]] inline cv<V> csel(mask_of<V> m, cv<V> z, cv<V> w) {
  return {sel<V>(m, z.re, w.re), sel<V>(m, z.im, w.im)};
}

// a / b by the conjugate; a zero divisor gives 1e10 + 1e10 i.
template <class V>
[[gnu::always_inline]] inline cv<V> div_v(cv<V> a, cv<V> b) {
  const V m = norm2(b);
  const V f = 1.0 / m;
  cv<V> q{(a.re * b.re + a.im * b.im) * f, (a.im * b.re - a.re * b.im) * f};
  const auto zero = m == 0.0;
  if (bits_of(zero)) q = csel<V>(zero, csplat<V>(1e10, 1e10), q);
  return q;
}

// ---------------------------------------------------------------------------
// Boundaries and the amplitude recursion (stack path)

// The coefficients of the boundary between an entry of admittance Y_above
// and the one below it, Y_below, into c[0..4] = rho, rho', tau, tau', tau tau':
//   rho = (Y_above - Y_below)/(Y_above + Y_below) (1e10 + 1e10 i for a zero sum),
//   rho' = -rho, tau = 1 + rho, tau' = 1 + rho',
// rho and rho' times fr and tau and tau' times ft for a rough interface.
enum boundary_slot { b_rho, b_rho_r, b_tau, b_tau_r, b_tt, boundary_slots };
template <class V>
[[gnu::always_inline]] inline void boundary_into(cv<V>* c, cv<V> Y_above, cv<V> Y_below, bool rough, V fr, V ft) {
  cv<V> rho = div_v(Y_above - Y_below, Y_above + Y_below);
  cv<V> rho_r{-rho.re, -rho.im};
  cv<V> tau{1.0 + rho.re, rho.im};
  cv<V> tau_r{1.0 + rho_r.re, rho_r.im};
  if (rough) {
    rho = rho * fr;
    rho_r = rho_r * fr;
    tau = tau * ft;
    tau_r = tau_r * ft;
  }
  c[b_rho] = rho;
  c[b_rho_r] = rho_r;
  c[b_tau] = tau;
  c[b_tau_r] = tau_r;
  c[b_tt] = tau * tau_r;
}

// One step of the amplitude recursion, a boundary put in front of what lies
// beyond it: with X = R P^2 and D = 1 - r X,
//   R := r0 + tt X / D, T := (t P) T / D;
// each quotient is 1e10 + 1e10 i where D = 0. (r, r0, t) is (rho', rho, tau)
// for light from above the boundary and (rho, rho', tau') for light from
// below; with_transmission false leaves T alone.
template <bool with_transmission = true, class V>
[[gnu::always_inline]] inline void recursion_step(cv<V>& R, cv<V>& T, cv<V> r, cv<V> r0, cv<V> t, cv<V> tt, cv<V> P, cv<V> P2) {
  const cv<V> X = R * P2;
  const cv<V> rX = r * X;
  const cv<V> D{1.0 - rX.re, 0.0 - rX.im};
  const V m = norm2(D);
  const V f = 1.0 / m;
  const cv<V> inv{D.re * f, -D.im * f};
  cv<V> qR = (tt * X) * inv;
  cv<V> qT;
  if constexpr (with_transmission) qT = ((t * P) * T) * inv;
  const auto zero = m == 0.0;
  if (bits_of(zero)) {
    const cv<V> big = csplat<V>(1e10, 1e10);
    qR = csel<V>(zero, big, qR);
    if constexpr (with_transmission) qT = csel<V>(zero, big, qT);
  }
  R = r0 + qR;
  if constexpr (with_transmission) T = qT;
}

// ---------------------------------------------------------------------------
// Packages of the compact kernels

template <class V>
struct package_v {
  cv<V> R_AB, R_BA, T_AB, T_BA;
};
// A package of no layer: R = 0, T = 1 both ways.
template <class V>
[[gnu::always_inline]] inline package_v<V> empty_package() {
  return {csplat<V>(0.0, 0.0), csplat<V>(0.0, 0.0), csplat<V>(1.0, 0.0), csplat<V>(1.0, 0.0)};
}

// The coherent kernel's interface put in front of the package: rho from the
// admittances eta_i (the new entry) and eta_H (the entry below), capped at
// 1e10 + 1e10 i for |eta_i + eta_H|^2 <= 1e-10; tau = 1 + rho, tau' = 1 - rho,
// rho' = -rho; when corrected, rho and rho' times rho_corr and tau and tau'
// times tau_corr (factors of 1 change nothing, so lanes without a correction
// may share the products);
//   D = 1 - rho' R_AB Phi2, R_AB = rho + tau tau' R_AB Phi2 / D,
//   R_BA = R_BA + T_AB T_BA rho' Phi2 / D, T_AB = tau Phi T_AB / D, T_BA = tau' Phi T_BA / D;
// where D = 0 the quotients are 1e10 + 1e10 i.
template <class V>
[[gnu::always_inline]] inline void add_interface_v(package_v<V>& pk, cv<V> eta_i, cv<V> eta_H, bool corrected, V rho_corr, V tau_corr,
                            cv<V> Phi, cv<V> Phi2) {
  const cv<V> sum = eta_i + eta_H;
  const V m = norm2(sum);
  const V f = 1.0 / m;
  const cv<V> diff = eta_i - eta_H;
  cv<V> rho = {(diff.re * sum.re + diff.im * sum.im) * f, (diff.im * sum.re - diff.re * sum.im) * f};
  const auto degenerate = m <= 1e-10;
  if (bits_of(degenerate)) rho = csel<V>(degenerate, csplat<V>(1e10, 1e10), rho);
  cv<V> tau = {1.0 + rho.re, rho.im};
  cv<V> tau_r = {1.0 - rho.re, -rho.im};
  cv<V> rho_r = {-rho.re, -rho.im};
  if (corrected) {
    tau = tau * tau_corr;
    tau_r = tau_r * tau_corr;
    rho_r = rho_r * rho_corr;
    rho = rho * rho_corr;
  }
  const cv<V> X = pk.R_AB * Phi2;
  const cv<V> rX = rho_r * X;
  const cv<V> D = {1.0 - rX.re, 0.0 - rX.im};
  const V mD = norm2(D);
  const V fD = 1.0 / mD;
  const cv<V> inv{D.re * fD, -D.im * fD};
  cv<V> R_AB = rho + ((tau * tau_r) * X) * inv;
  cv<V> R_BA = pk.R_BA + ((pk.T_AB * pk.T_BA) * (rho_r * Phi2)) * inv;
  cv<V> T_AB = ((tau * Phi) * pk.T_AB) * inv;
  cv<V> T_BA = ((tau_r * Phi) * pk.T_BA) * inv;
  const auto zero = mD == 0.0;
  if (bits_of(zero)) {
    const cv<V> big = csplat<V>(1e10, 1e10);
    R_AB = csel<V>(zero, rho + big, R_AB);
    R_BA = csel<V>(zero, pk.R_BA + big, R_BA);
    T_AB = csel<V>(zero, big, T_AB);
    T_BA = csel<V>(zero, big, T_BA);
  }
  pk.R_AB = R_AB;
  pk.R_BA = R_BA;
  pk.T_AB = T_AB;
  pk.T_BA = T_BA;
}

// The ellipsometric kernel's Fresnel coefficient:
//   rho = (eta_i - eta_H) conj(eta_i + eta_H) / m, m = |eta_i + eta_H|^2 at least 1e-10; times rho_corr.
template <class V>
[[gnu::always_inline]] inline cv<V> ellipsometric_fresnel_v(cv<V> eta_i, cv<V> eta_H, V rho_corr) {
  const cv<V> sum = eta_i + eta_H;
  V m = sum.re * sum.re + sum.im * sum.im;
  m = sel<V>(m < 1e-10, splat<V>(1e-10), m);
  const cv<V> conj_sum{sum.re, -sum.im};
  const cv<V> product = (eta_i - eta_H) * conj_sum;
  const V f = 1.0 / m;
  const cv<V> rho{product.re * f, product.im * f};
  return {rho.re * rho_corr, rho.im * rho_corr};
}

// The ellipsometric kernel's interface in front of the package, with its
// rho (ellipsometric_fresnel_v, the coherent kernel's rho' = -rho):
//   X = R_AB Phi2, D = 1 + rho X, 1/D = conj(D)/|D|^2 (1/|D|^2 = 1e10 when |D|^2 <= 1e-10);
//   R_AB = (rho + X)/D, R_BA = R_BA - rho (T_AB Phi)(T_BA Phi)/D,
//   T_AB = (1 + rho) T_AB Phi / D, T_BA = (1 - rho) T_BA Phi / D.
template <class V>
[[gnu::always_inline]] inline void add_ellipsometric_interface_v(package_v<V>& pk, cv<V> rho, cv<V> Phi, cv<V> Phi2) {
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

// ---------------------------------------------------------------------------
// Plates

// The orders of a plate, x = |R_BA|^2 R A^2 the loss of one round trip:
// S = 1/(1 - x) for all orders (1e10 where 1 - x is within 1e-10 of 0), else
// sum_j f_j x^(j-1) with x and its powers as Singles (the partial multiple
// reflections of a plate with the factors f_0..f_6).
template <class V>
[[gnu::always_inline]] inline V plate_orders_v(bool all_reflections, const float* fs, V x) {
  if (all_reflections) {
    const V d = 1.0 - x;
    return sel<V>(vabs(d) <= 1e-10, splat<V>(1e10), 1.0 / d);
  }
  using F = single_of_t<V>;
  const F xs = to_single(x);
  F power = fsplat<F>(1.0f);
  V S = splat<V>(0.0);
  for (int j = 1; j <= 6; ++j) {
    S += static_cast<double>(fs[j]) * to_double<V>(power);
    power *= xs;
  }
  return S;
}

// The reflectance seen from above a finished package in front of a system of
// reflectance R across the plate with single-pass transmission A:
//   x = p2 R A^2, R := first + p3 p4 R A^2 S, S = plate_orders_v(x),
// first = p1 (all orders) or f_0 p1, with p1..p4 the squared moduli of
// R_AB, R_BA, T_AB, T_BA of the package.
template <class V>
struct plate_step_v {
  V A2, S;
};
template <class V>
[[gnu::always_inline]] inline plate_step_v<V> plate_step(V p2, V R, V A, bool all_reflections, const float* fs) {
  const V A2 = A * A;
  return {A2, plate_orders_v<V>(all_reflections, fs, p2 * R * A2)};
}
template <class V>
[[gnu::always_inline]] inline V reflectance_across_plate(V p1, V p3, V p4, V R, plate_step_v<V> st, bool all_reflections, const float* fs) {
  const V first = all_reflections ? p1 : static_cast<double>(fs[0]) * p1;
  return first + p3 * p4 * R * st.A2 * st.S;
}

template <class V>
struct system_v {
  V R_AB, R_BA, T_AB, T_BA;
};

// Combination of a finished package (its amplitudes in package_v) with the
// system below it across the plate with single-pass transmission A:
// R_AB as reflectance_across_plate, and
//   R_BA = R_BA + T_BA T_AB p2 A^2 S, T_AB = p3 T_AB A S, T_BA = p4 T_BA A S.
template <class V>
[[gnu::always_inline]] inline void combination_v(system_v<V>& sys, const package_v<V>& pk, bool all_reflections, const float* fs, V A) {
  const V p1 = norm2(pk.R_AB), p2 = norm2(pk.R_BA), p3 = norm2(pk.T_AB), p4 = norm2(pk.T_BA);
  const plate_step_v<V> st = plate_step<V>(p2, sys.R_AB, A, all_reflections, fs);
  const V R_AB = reflectance_across_plate<V>(p1, p3, p4, sys.R_AB, st, all_reflections, fs);
  const V R_BA = sys.R_BA + sys.T_BA * sys.T_AB * p2 * st.A2 * st.S;
  const V T_AB = p3 * sys.T_AB * A * st.S;
  const V T_BA = p4 * sys.T_BA * A * st.S;
  sys.R_AB = R_AB;
  sys.R_BA = R_BA;
  sys.T_AB = T_AB;
  sys.T_BA = T_BA;
}

}  // namespace
}  // namespace layers::batch_detail
