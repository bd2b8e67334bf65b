#pragma once
// Vector bodies of the batch kernels, included by batch_kernel.cpp (two
// points per vector, SSE2), batch_kernel_avx2.cpp (four points, AVX2) and
// batch_kernel_avx512.cpp (eight points, AVX-512). The steps they share with
// the per-point kernels (interfaces, the amplitude recursion, the plate
// combination) are those of kernel_steps.h.
// Everything here has internal linkage, so each file keeps its own copy.
//
// The lanes of a vector hold neighbouring points of the wavenumber grid; s and
// p are separate vectors. Every lane performs exactly the operations, in the
// same order, of the per-point kernels (coherent_kernel.cpp, stack_kernel.cpp),
// so that a batch gives bit for bit the per-point results: no fused
// multiply-add (-ffp-contract=off for these files), branches of the scalar
// code become lane selects of both sides, and lanes that leave the polynomial
// range of the phase factor take the scalar routine.

#include <immintrin.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "layers/batch_kernel_detail.h"
#include "layers/kernel_steps.h"

namespace layers::batch_detail {
namespace {

// Entry i of a column at points p0 .. p0+W-1 (points past the end repeat the last one).
template <class V>
inline V load(const float* column, const columns& in, std::size_t i, std::size_t p0) {
  const float* c = column + i * in.points;
  if (p0 + static_cast<std::size_t>(width<V>) <= in.points) {  // a whole vector: one load, exact widening
    typedef float F __attribute__((vector_size(sizeof(V) / 2)));
    F f;
    std::memcpy(&f, c + p0, sizeof f);
    return __builtin_convertvector(f, V);
  }
  V v;
  for (int l = 0; l < width<V>; ++l) {
    std::size_t p = p0 + static_cast<std::size_t>(l);
    if (p >= in.points) p = in.points - 1;
    v[l] = static_cast<double>(c[p]);
  }
  return v;
}

// A per point column of doubles at points p0 .. p0+W-1 (points past the end
// repeat the last one), or `all` at every point when there is no column.
template <class V>
inline V load_or(const double* column, const columns& in, std::size_t p0, double all) {
  if (!column) return splat<V>(all);
  V v;
  for (int l = 0; l < width<V>; ++l) {
    std::size_t p = p0 + static_cast<std::size_t>(l);
    if (p >= in.points) p = in.points - 1;
    v[l] = column[p];
  }
  return v;
}

// exp(-a) (cos b + i sin b) by the polynomials of lanes::damped_phase, lane by
// lane with its operations; valid for |b| < 1.6e6 and -700 < a < 700.
template <class V>
inline cv<V> damped_phase_v(V a, V b) {
  using I = mask_of<V>;
  constexpr double log2e = 1.44269504088896338700e+00;
  constexpr double ln2_hi = 6.93147180369123816490e-01, ln2_lo = 1.90821492927058770002e-10;
  constexpr double shifter = 0x1.8p52;
  const V x = -a;
  const V tk = x * log2e + shifter;
  const V k = tk - shifter;
  // k as an integer: the low bits of tk (same exponent as the shifter)
  const I ki = reinterpret_cast<I>(tk) - reinterpret_cast<I>(splat<V>(shifter));
  const V r = (x - k * ln2_hi) - k * ln2_lo;
  const V r2 = r * r, r4 = r2 * r2;
  const V e0 = (1.0 / 2 + r * (1.0 / 6)) + r2 * (1.0 / 24 + r * (1.0 / 120));
  const V e1 = (1.0 / 720 + r * (1.0 / 5040)) + r2 * (1.0 / 40320 + r * (1.0 / 362880));
  const V e2 = (1.0 / 3628800 + r * (1.0 / 39916800)) + r2 * (1.0 / 479001600 + r * (1.0 / 6227020800));
  const V er = 1.0 + (r + r2 * (e0 + r4 * (e1 + r4 * e2)));
  const V e = er * reinterpret_cast<V>((ki + 1023) << 52);

  constexpr double two_over_pi = 6.36619772367581382433e-01;
  constexpr double pio2_1 = 1.57079632673412561417e+00, pio2_2 = 6.07710050630396597660e-11,
                   pio2_2t = 2.02226624879595063154e-21;
  const V tn = b * two_over_pi + shifter;
  const V n = tn - shifter;
  const I quadrant = reinterpret_cast<I>(tn) & 3;
  const V y = ((b - n * pio2_1) - n * pio2_2) - n * pio2_2t;
  const V z = y * y;
  const V z2 = z * z;
  const V qs = (-1.66666666666666324348e-01 + 8.33333333332248946124e-03 * z) +
               z2 * ((-1.98412698298579493134e-04 + 2.75573137070700676789e-06 * z) +
                     z2 * (-2.50507602534068634195e-08 + 1.58969099521155010221e-10 * z));
  const V qc = (4.16666666666666019037e-02 + -1.38888888888741095749e-03 * z) +
               z2 * ((2.48015872894767294178e-05 + -2.75573143513906633035e-07 * z) +
                     z2 * (2.08757232129817482790e-09 + -1.13596475577881948265e-11 * z));
  const V s = y + y * z * qs;
  const V hz = 0.5 * z;
  const V w = 1.0 - hz;
  const V c = w + (((1.0 - w) - hz) + z * z * qc);
  const I odd = (quadrant & 1) != 0;
  V sn = odd ? c : s;
  V cs = odd ? s : c;
  sn = ((quadrant & 2) != 0) ? -sn : sn;
  cs = (((quadrant + 1) & 2) != 0) ? -cs : cs;
  return {e * cs, e * sn};
}

// ---------------------------------------------------------------------------
// Stack path (compute_r_t of a list whose parts are all thin-film parts, or
// compute_partial_r_t of such parts between two incoherent layers).

// Root with non-negative imaginary part as stack_kernel's generalized_root:
// m = sqrt(x^2 + y^2); x >= 0: Re = sqrt((m + x)/2), Im = y / (2 Re), both
// negated when Im < 0; x < 0: Im = sqrt((m - x)/2), Re = y / (2 Im) (0 for y = 0).
// Lanes where x^2 + y^2 leaves [1e-290, 1e290] use the library root.
// The root in two steps: root_start_v gives {root, m2}, root_finish_v the
// index from them.
template <class V>
inline cv<V> root_start_v(V x, V y) {
  const V m2 = x * x + y * y;
  const V m = vsqrt(m2);
  const V ax = sel<V>(x >= 0.0, x, -x);
  return {vsqrt(0.5 * (m + ax)), m2};
}

template <class V>
inline cv<V> root_finish_v(V x, V y, cv<V> start) {
  const V m2 = start.im;
  const V root = start.re;
  const auto pos = x >= 0.0;
  const V other = y / (2.0 * root);
  const auto flip = pos & (other < 0.0);
  cv<V> q;
  q.re = sel<V>(pos, sel<V>(flip, -root, root), sel<V>(y == 0.0, splat<V>(0.0), other));
  q.im = sel<V>(pos, sel<V>(flip, -other, other), root);
  const auto outside = ~((m2 >= 1e-290) & (m2 <= 1e290));
  if (bits_of(outside)) {
    for (int l = 0; l < width<V>; ++l)
      if (outside[l]) {
        const scalar_pair r = library_imag_sqrt(x[l], y[l]);
        q.re[l] = r.re;
        q.im[l] = r.im;
      }
  }
  return q;
}

template <class V>
inline cv<V> generalized_root_v(V x, V y) {
  return root_finish_v(x, y, root_start_v(x, y));
}

// The polarisations pol_first..pol_last (0 s, 1 p) as constants, so that
// the loops over them unroll.
template <class V, int pol_first, int pol_last, bool flowing>
void stack_batch_for(const stack_plan& pl, const columns& in, point_results* out, double* scratch) {
  constexpr int W = width<V>;
  constexpr double pi = 3.14159265358979323846;
  const int N = pl.N;
  double* const flows = flowing ? pl.flows : nullptr;
  // Two blocks of W neighbouring points go through the parts side by side:
  // each block's amplitude recursions are chains of dependent divisions, and
  // the other block's chains fill their latency. Each block has its own
  // scratch (stack_block_doubles(N) doubles).
  struct block_scratch {
    cv<V>* q;                // N: generalised index
    cv<V>* Yp;               // N: eps / q
    cv<V>* coeff;            // (N+1) * 10: per boundary and polarisation rho, rho', tau, tau', tau tau'
    cv<V>* phase;            // (N+1) * 2: P and P^2
    V* intensity;            // 8 values per part: per polarisation R_top, T_top, R_bottom, T_bottom
    V* internal;             // per incoherent layer
    V* flow_corrections;     // per incoherent layer s and p (flows only)
  };
  block_scratch blocks[2];
  for (int b = 0; b < 2; ++b) {
    block_scratch& s = blocks[b];
    s.q = reinterpret_cast<cv<V>*>(scratch + static_cast<std::size_t>(b) * stack_block_doubles(N));
    s.Yp = s.q + N;
    s.coeff = s.Yp + N;
    s.phase = s.coeff + 10 * (N + 1);
    s.intensity = reinterpret_cast<V*>(s.phase + 2 * (N + 1));
    s.internal = s.intensity + 8 * pl.parts;
    s.flow_corrections = s.internal + pl.spaces;
  }
  double* r_total = scratch + 2 * stack_block_doubles(N);  // per incoherent layer, one lane

  // The values of a block that its end (after the parts) reads again.
  struct block_values {
    V wn, cos_front, n_front;
  };
  block_values values[2];

  // Indices of every entry, Fresnel coefficients of every boundary and phase
  // factors of every film of the block at p0.
  auto prepare = [&](std::size_t p0, block_values& v, const block_scratch& s) {
    cv<V>* const q = s.q;
    cv<V>* const Yp = s.Yp;
    v.wn = load<V>(in.wavenumber, in, 0, p0);
    // the angle of every lane: the plan's, or the point's where the angle is a column
    const V sin_alpha = load_or<V>(in.sin_alpha, in, p0, pl.sin_alpha);
    v.cos_front = load_or<V>(in.cos_front, in, p0, pl.cos_front);
    // s^2 = (n_a sin theta)^2, n_a = Re sqrt(eps of the entrance medium); the
    // same root gives n_f of the transmittance correction
    V ss, n_front;
    {
      const V er = load<V>(in.re, in, static_cast<std::size_t>(pl.entrance), p0);
      const V ei = load<V>(in.im, in, static_cast<std::size_t>(pl.entrance), p0);
      if (bits_of((ei == 0.0) & (er > 0.0)) == (1 << W) - 1) {
        // a lossless entrance medium in every lane: the root is sqrt(Re eps),
        // as the library root gives it (hypot(x, 0) = x, 0.5 (x + x) = x)
        n_front = vsqrt(er);
        const V s = n_front * sin_alpha;
        ss = s * s;
      } else {
        for (int l = 0; l < W; ++l) {
          const double n_a = library_imag_sqrt(er[l], ei[l]).re;
          const double s = n_a * sin_alpha[l];
          ss[l] = s * s;
          n_front[l] = n_a;
        }
      }
    }
    v.n_front = n_front;
    // The indices in three passes over the entries, each a short chain of
    // the roots and divisions, so that the processor overlaps many entries:
    // the two roots, the rest of the index, the p admittance.
    auto eps_of = [&](int j) {
      return cv<V>{load<V>(in.re, in, static_cast<std::size_t>(j), p0),
                   load<V>(in.im, in, static_cast<std::size_t>(j), p0)};
    };
    // An entry that is lossless in every lane (x > 0, y = 0) has the index
    // sqrt(x) + y i: m = sqrt(x^2) = x exactly, (m + x)/2 = x, y / (2 root) = y.
    auto lossless = [](V x, V y) {
      constexpr int all = (1 << width<V>) - 1;
      const V m2 = x * x + y * y;
      return bits_of((y == 0.0) & (x > 0.0) & (m2 >= 1e-290) & (m2 <= 1e290)) == all;
    };
    for (int j = 0; j < N; ++j) {
      const cv<V> eps = eps_of(j);
      const V x = eps.re - ss, y = eps.im - 0.0;
      q[j] = lossless(x, y) ? cv<V>{vsqrt(x), y} : root_start_v<V>(x, y);
    }
    for (int j = 0; j < N; ++j) {
      const cv<V> eps = eps_of(j);
      const V x = eps.re - ss, y = eps.im - 0.0;
      if (!lossless(x, y)) q[j] = root_finish_v<V>(x, y, q[j]);
    }
    if constexpr (pol_last == 1)  // the p admittance, when p is asked
      for (int j = 0; j < N; ++j) Yp[j] = div_v(eps_of(j), q[j]);
    const V two_pi_nu = 2.0 * pi * v.wn;
    for (int part = 0; part < pl.parts; ++part) {
      const int i1 = pl.part_top[part], i2 = pl.part_bottom[part];
      const int n = i2 - i1;
      cv<V>* const coeff = s.coeff + 10 * i1;    // boundary k of the part at coeff[10 k]
      cv<V>* const phase = s.phase + 2 * i1;                      // film i1 + k at phase[2 k]
      cv<V> Y_prev[2] = {q[i1], Yp[i1]};
      for (int k = 1; k <= n; ++k) {
        const int j = i1 + k;
        const cv<V> Y[2] = {q[j], Yp[j]};
        V fr{}, ft{};
        const bool rough = pl.rough[j - 1] != 0;
        if (rough) {
          fr = load<V>(in.rho_correction, in, static_cast<std::size_t>(j - 1), p0);
          ft = load<V>(in.tau_correction, in, static_cast<std::size_t>(j - 1), p0);
        }
        for (int pol = pol_first; pol <= pol_last; ++pol) {
          boundary_into<V>(coeff + 10 * k + 5 * pol, Y_prev[pol], Y[pol], rough, fr, ft);
          Y_prev[pol] = Y[pol];
        }
      }
      for (int j = i1 + 1; j < i2; ++j) {
        const V w = two_pi_nu * pl.thickness[j];
        const V a = w * q[j].im, b = w * q[j].re;
        const auto special = (-a > 690.0) | (a > 708.0) | ~(vabs(b) < 1.6e6) | ~((a > -700.0) & (a < 700.0));
        cv<V> P = damped_phase_v(a, b);
        if (bits_of(special)) {
          for (int l = 0; l < W; ++l)
            if (special[l]) {
              const scalar_pair sp = stack_phase(a[l], b[l]);
              P.re[l] = sp.re;
              P.im[l] = sp.im;
            }
        }
        cv<V>* slot = phase + 2 * (j - i1);
        slot[0] = P;
        slot[1] = P * P;
      }
    }
  };

  // Light from i1 (top) and from i2 (bottom) of a part. The part next to
  // the exit medium is only ever seen from the entrance side: there the
  // other side is left out (its intensities are never read).
  auto top_side = [&](int part) { return pl.partial || !(pl.from_last && part == 0); };
  auto bottom_side = [&](int part) { return pl.partial || !(!pl.from_last && part == pl.parts - 1); };
  // The amplitude recursions of a part for `B` blocks from block b0 on side
  // by side, both polarisations and the sides asked, so that their chains
  // overlap.
  auto recurse = [&](int part, auto block_count, int b0) {
    constexpr int B = decltype(block_count)::value;
    const block_scratch* const bs = blocks + b0;
    const int i1 = pl.part_top[part], i2 = pl.part_bottom[part];
    const int n = i2 - i1;
    const bool top = top_side(part), bottom = bottom_side(part);
    cv<V> Rt[B][2], Tt[B][2], Rb[B][2], Tb[B][2];
    for (int b = 0; b < B; ++b)
      for (int pol = pol_first; pol <= pol_last; ++pol) {
        const cv<V>* coeff = bs[b].coeff + 10 * i1;
        const cv<V>* cn = coeff + 10 * n + 5 * pol;
        const cv<V>* c1 = coeff + 10 * 1 + 5 * pol;
        Rt[b][pol] = cn[0];
        Tt[b][pol] = cn[2];
        Rb[b][pol] = c1[1];
        Tb[b][pol] = c1[3];
      }
    for (int m = 0; m < n - 1; ++m) {
      if (top) {
        const int k = n - 1 - m;  // film i1 + k
        for (int b = 0; b < B; ++b) {
          const cv<V>* ph = bs[b].phase + 2 * (i1 + k);
          for (int pol = pol_first; pol <= pol_last; ++pol) {
            const cv<V>* c = bs[b].coeff + 10 * (i1 + k) + 5 * pol;
            recursion_step(Rt[b][pol], Tt[b][pol], c[1], c[0], c[2], c[4], ph[0], ph[1]);
          }
        }
      }
      if (bottom) {
        const int k = m + 2;  // film i1 + k - 1
        for (int b = 0; b < B; ++b) {
          const cv<V>* ph = bs[b].phase + 2 * (i1 + k - 1);
          for (int pol = pol_first; pol <= pol_last; ++pol) {
            const cv<V>* c = bs[b].coeff + 10 * (i1 + k) + 5 * pol;
            recursion_step(Rb[b][pol], Tb[b][pol], c[0], c[1], c[3], c[4], ph[0], ph[1]);
          }
        }
      }
    }
    for (int b = 0; b < B; ++b)
      for (int pol = pol_first; pol <= pol_last; ++pol) {
        V* I = bs[b].intensity + 8 * part + 4 * pol;
        I[0] = norm2(Rt[b][pol]);
        I[1] = norm2(Tt[b][pol]);
        I[2] = norm2(Rb[b][pol]);
        I[3] = norm2(Tb[b][pol]);
      }
  };

  for (std::size_t pair = 0; pair < in.points; pair += 2 * W) {
    const int B = pair + W < in.points ? 2 : 1;
    for (int b = 0; b < B; ++b) prepare(pair + static_cast<std::size_t>(b) * W, values[b], blocks[b]);
    // two blocks side by side where a part is seen from one side; from both
    // sides one block has four chains of its own
    for (int part = 0; part < pl.parts; ++part)
      if (B == 2 && !(top_side(part) && bottom_side(part)))
        recurse(part, std::integral_constant<int, 2>{}, 0);
      else
        for (int b = 0; b < B; ++b) recurse(part, std::integral_constant<int, 1>{}, b);
    for (int b = 0; b < B; ++b) {
      const std::size_t p0 = pair + static_cast<std::size_t>(b) * W;
      const V wn = values[b].wn, cos_front = values[b].cos_front, n_front = values[b].n_front;
      const cv<V>* const q = blocks[b].q;
      const cv<V>* const Yp = blocks[b].Yp;
      const V* const intensity = blocks[b].intensity;
      V* const internal = blocks[b].internal;
      V* const flow_corrections = blocks[b].flow_corrections;
      // internal transmittance exp(-4 pi nu Im q d) (screen print: f t + 1 - f)
      for (int k = 0; k < pl.spaces; ++k) {
        const int j = pl.space_layer[k];
        V t;
        for (int l = 0; l < W; ++l) {
          const double e = exp_of(-4.0 * pi * static_cast<double>(wn[l]) * q[j].im[l] * pl.thickness[j]);
          if (pl.space_screen[k]) {
            const double f = pl.space_area[k];
            t[l] = f * e + 1.0 - f;
          } else {
            t[l] = e;
          }
        }
        internal[k] = t;
      }
      // intensity recursion over the incoherent layers (Singles between the
      // steps) and the transmittance correction, point by point
      const int K = pl.spaces;
      const int back = pl.from_last ? 0 : N - 1;
      // transmittance corrections (stack_kernel's exit_power_factor, lane by
      // lane with its operations): A = C n_f; s: Re q_b / A, 0 unless A > 1e-10;
      // p: Re Y_b A / n_f^2 (Y_b = eps_b / q_b), 0 unless Re q_b > 1e-10 and A > 1e-10
      V corrections[2];
      const V A = cos_front * n_front;
      auto correction_of = [&](cv<V> qb, cv<V> Yb, V* c) {
        const auto lit = A > 1e-10;
        const V zero = splat<V>(0.0);
        if constexpr (pol_first == 0) c[0] = sel<V>(lit, qb.re / A, zero);
        if constexpr (pol_last == 1) {
          // (where |q_b|^2 = 0 the admittance is 1e10, but there Re q_b = 0
          // leaves the correction 0)
          c[1] = sel<V>(lit & (qb.re > 1e-10), Yb.re * A / (n_front * n_front), zero);
        }
      };
      if (pl.entrance_inner) {
        // a partial stack lit from an incoherent layer inside the list
        // (inner_exit_power_factor): s: Re q_b / Re q_f, 0 unless Re q_f > 1e-10;
        // p: Re Y_b / Re Y_f, 0 unless Re q_f, Re q_b and Re Y_f exceed 1e-10
        const cv<V> qf = q[pl.entrance];
        const auto lit = qf.re > 1e-10;
        const V zero = splat<V>(0.0);
        if constexpr (pol_first == 0) corrections[0] = sel<V>(lit, q[back].re / qf.re, zero);
        if constexpr (pol_last == 1) {
          const V front = Yp[pl.entrance].re;
          corrections[1] = sel<V>(lit & (q[back].re > 1e-10) & (front > 1e-10), Yp[back].re / front, zero);
        }
      } else {
        correction_of(q[back], Yp[back], corrections);
      }
      // the same correction between the entrance medium and every incoherent
      // layer (compute_intensity_flow's q_correction_transmittance_2)
      if constexpr (flowing)
        for (int k = 0; k < K; ++k) {
          const int j = pl.space_layer[k];
          correction_of(q[j], Yp[j], flow_corrections + 2 * k);
        }
      for (int l = 0; l < W && p0 + static_cast<std::size_t>(l) < in.points; ++l) {
        point_results& o = out[p0 + static_cast<std::size_t>(l)];
        for (int pol = pol_first; pol <= pol_last; ++pol) {
          auto I = [&](int part, int which) { return intensity[8 * part + 4 * pol + which][l]; };
          float R, T;
          if (pl.from_last) {
            R = static_cast<float>(I(0, 2));
            T = static_cast<float>(I(0, 3));
            for (int k = 1; k <= K; ++k) {
              const double t = internal[k - 1][l];
              if constexpr (flowing) r_total[k - 1] = R;
              const double D = 1.0 - t * t * R * I(k, 0);
              const double T_new = T * t * I(k, 3) / D;
              const double R_new = t * t * I(k, 1) * I(k, 3) * R / D + I(k, 2);
              T = static_cast<float>(T_new);
              R = static_cast<float>(R_new);
            }
          } else {
            R = static_cast<float>(I(K, 0));
            T = static_cast<float>(I(K, 1));
            for (int k = 1; k <= K; ++k) {
              const double t = internal[K - k][l];
              if constexpr (flowing) r_total[K - k] = R;
              const double D = 1.0 - t * t * R * I(K - k, 2);
              const double T_new = T * t * I(K - k, 1) / D;
              const double R_new = t * t * I(K - k, 1) * I(K - k, 3) * R / D + I(K - k, 0);
              T = static_cast<float>(T_new);
              R = static_cast<float>(R_new);
            }
          }
          const double corr = corrections[pol][l];
          o.refl[pol] = R;
          o.trans[pol] = static_cast<float>(T * corr);
          if constexpr (flowing) {
            // compute_intensity_flow: from the light's side on, with I the
            // intensity arriving at the part in front of layer k,
            //   s_inc = I T_part / (1 - t^2 R'_part r_total), s_ainc = s_inc t r_total,
            //   flow = s_inc c - s_ainc c (c: the layer's transmittance correction)
            double* f = flows + (2 * (p0 + static_cast<std::size_t>(l)) + static_cast<std::size_t>(pol)) *
                                    static_cast<std::size_t>(K);
            double arriving = 1.0;
            for (int m = 0; m < K; ++m) {
              const int k = pl.from_last ? K - 1 - m : m;
              const int part = pl.from_last ? k + 1 : k;
              const double t = internal[k][l];
              const double rt = r_total[k];
              const double s_inc = pl.from_last ? arriving * I(part, 3) / (1.0 - t * t * I(part, 0) * rt)
                                                : arriving * I(part, 1) / (1.0 - t * t * I(part, 2) * rt);
              const double s_ainc = s_inc * t * rt;
              arriving = s_inc * t;
              const double c = flow_corrections[2 * k + pol][l];
              f[k] = s_inc * c - s_ainc * c;
            }
          }
        }
      }
    }
  }
}

template <class V, bool flowing>
void stack_batch_pols(const stack_plan& pl, const columns& in, point_results* out, double* scratch) {
  if (pl.pol_first == 0 && pl.pol_last == 0)
    stack_batch_for<V, 0, 0, flowing>(pl, in, out, scratch);
  else if (pl.pol_first == 1)
    stack_batch_for<V, 1, 1, flowing>(pl, in, out, scratch);
  else
    stack_batch_for<V, 0, 1, flowing>(pl, in, out, scratch);
}

// The flows are computed only where they are asked, by a body of their own,
// so that R and T alone pay nothing for them.
template <class V>
void stack_batch(const stack_plan& pl, const columns& in, point_results* out, double* scratch) {
  if (pl.flows && !pl.partial)
    stack_batch_pols<V, true>(pl, in, out, scratch);
  else
    stack_batch_pols<V, false>(pl, in, out, scratch);
}

// ---------------------------------------------------------------------------
// Compact kernel (plain_multilayer_calculation_sp).

template <class V>
struct admittance_v {
  cv<V> q;
  cv<V> eta[2];
};

// Admittances as coherent_kernel's admittances() (im below 1e-8 counts as
// transparent, a root above 0 divides) or the plate kernel's entry_admittances
// with its two limits, both branches of every test computed and selected lane
// by lane (m - P for P < 0 is m + |P|).
template <class V>
inline admittance_v<V> admittances_v(V re, V im, V eps_a_s2, double transparent_below = 1e-8,
                                     double root_above = 0.0) {
  const V P = re - eps_a_s2;
  const auto pos = P >= 0.0;
  const auto transparent = im < transparent_below;
  const V absP = sel<V>(pos, P, -P);
  const V root_t = vsqrt(absP);
  const V m = vsqrt(P * P + im * im);
  const V root = vsqrt((m + absP) * 0.5);
  V M = sel<V>(transparent, re * re, re * re + im * im);
  M = sel<V>(M < 1e-10, splat<V>(1e-10), M);
  const V other = im / (2.0 * root);
  const V f = 1.0 / M;
  const V zero = splat<V>(0.0);
  const V qr = sel<V>(transparent, sel<V>(pos, root_t, zero), sel<V>(pos, root, other));
  const V qi =
      sel<V>(transparent, sel<V>(pos, zero, root_t), sel<V>(pos, sel<V>(root > root_above, other, splat<V>(1e10)), root));
  admittance_v<V> a;
  a.q = {qr, qi};
  a.eta[0] = a.q;
  a.eta[1] = {(qr * re + qi * im) * f, (qi * re - qr * im) * f};
  return a;
}

// Phase factor of a coherent layer in the compact kernels: Phi = exp(-a)(cos b
// + i sin b) and Phi2 = Phi^2, both 0 when a >= 100; lanes outside the
// polynomial range take the scalar routine.
template <class V>
inline void cut_phase_v(V pa, V pb, cv<V>& Phi, cv<V>& Phi2) {
  constexpr int W = width<V>;
  const auto cut = pa >= 100.0;
  const auto special = ~cut & (~(vabs(pb) < 1.6e6) | ~((pa > -700.0) & (pa < 700.0)));
  Phi = damped_phase_v(pa, pb);
  if (bits_of(special)) {
    for (int l = 0; l < W; ++l)
      if (special[l]) {
        const scalar_pair s = damped_phase(pa[l], pb[l]);
        Phi.re[l] = s.re;
        Phi.im[l] = s.im;
      }
  }
  Phi2 = Phi * Phi;
  if (bits_of(cut)) {
    const V zero = splat<V>(0.0);
    Phi = {sel<V>(cut, zero, Phi.re), sel<V>(cut, zero, Phi.im)};
    Phi2 = {sel<V>(cut, zero, Phi2.re), sel<V>(cut, zero, Phi2.im)};
  }
}

template <class V>
void plain_batch(const plain_plan& pl, const columns& in, point_results* out, double* /*scratch*/) {
  constexpr int W = width<V>;
  constexpr double pi = 3.14159265358979323846;
  const int N = pl.N;
  for (std::size_t p0 = 0; p0 < in.points; p0 += W) {
    const V wn = load<V>(in.wavenumber, in, 0, p0);
    const V nu = sel<V>(wn == 0.0, splat<V>(0.00001), wn);
    V eps_a = load<V>(in.re, in, static_cast<std::size_t>(N - 1), p0);
    eps_a = sel<V>(eps_a == 0.0, splat<V>(1.0), eps_a);
    const V s2 = load_or<V>(in.s2, in, p0, pl.s2);  // the plan's angle, or the point's
    const V eps_a_s2 = eps_a * s2;
    const V two_pi_nu = 2.0 * pi * nu;
    auto eps_re = [&](int i) { return load<V>(in.re, in, static_cast<std::size_t>(i), p0); };
    auto eps_im = [&](int i) { return load<V>(in.im, in, static_cast<std::size_t>(i), p0); };
    auto corr = [&](int i, V& rc, V& tc) {
      if (pl.rough[i]) {
        rc = load<V>(in.rho_correction, in, static_cast<std::size_t>(i), p0);
        tc = load<V>(in.tau_correction, in, static_cast<std::size_t>(i), p0);
      } else {
        rc = tc = splat<V>(1.0);
      }
      return pl.rough[i] != 0;
    };

    system_v<V> sys[2];
    for (auto& s : sys) s = {splat<V>(0.0), splat<V>(0.0), splat<V>(1.0), splat<V>(1.0)};
    V Absorption = splat<V>(1.0);
    int last_incoherent_layer = 0;
    admittance_v<V> a0 = admittances_v<V>(eps_re(0), eps_im(0), eps_a_s2);
    cv<V> eta_H[2] = {a0.eta[0], a0.eta[1]};
    V rho_corr, tau_corr;
    bool corrected = corr(0, rho_corr, tau_corr);

    for (int p = 0; p < pl.P; ++p) {
      package_v<V> pk[2] = {empty_package<V>(), empty_package<V>()};
      cv<V> Phi{splat<V>(1.0), splat<V>(0.0)}, Phi2{splat<V>(1.0), splat<V>(0.0)};
      const int first = pl.number_array[p] + 1;
      const int j = pl.number_array[p + 1];
      for (int i = first; i < j; ++i) {
        const admittance_v<V> a = admittances_v<V>(eps_re(i), eps_im(i), eps_a_s2);
        for (int k = 0; k < 2; ++k) {
          add_interface_v(pk[k], a.eta[k], eta_H[k], corrected, rho_corr, tau_corr, Phi, Phi2);
          eta_H[k] = a.eta[k];
        }
        corrected = corr(i, rho_corr, tau_corr);
        // phase: a = 2 pi nu d Im q, 0 when a >= 100, else exp(-a)(cos b + i sin b)
        const V w = two_pi_nu * pl.thickness[i];
        cut_phase_v(w * a.q.im, w * a.q.re, Phi, Phi2);
      }
      const admittance_v<V> a = admittances_v<V>(eps_re(j), eps_im(j), eps_a_s2);
      for (int k = 0; k < 2; ++k) {
        add_interface_v(pk[k], a.eta[k], eta_H[k], corrected, rho_corr, tau_corr, Phi, Phi2);
        eta_H[k] = a.eta[k];
        combination_v(sys[k], pk[k], pl.all_reflections[last_incoherent_layer] != 0,
                      pl.factors + 7 * last_incoherent_layer, Absorption);
      }
      corrected = corr(j, rho_corr, tau_corr);
      if (p + 1 < pl.P) {
        // plate attenuation: c = 4 pi nu d Im q, A = exp(-c), 0 when c >= 20
        const V c = 2.0 * two_pi_nu * pl.thickness[j] * a.q.im;
        for (int l = 0; l < W; ++l) Absorption[l] = c[l] >= 20.0 ? 0.0 : exp_of(-c[l]);
        last_incoherent_layer = j;
      }
    }
    const V re0 = eps_re(0), im0 = eps_im(0), reN = eps_re(N - 1), imN = eps_im(N - 1);
    for (int l = 0; l < W && p0 + static_cast<std::size_t>(l) < in.points; ++l) {
      const scalar_pair c = plain_exit_corrections(re0[l], im0[l], reN[l], imN[l], s2[l]);
      point_results& o = out[p0 + static_cast<std::size_t>(l)];
      o.refl[0] = static_cast<float>(sys[0].R_AB[l]);
      o.refl[1] = static_cast<float>(sys[1].R_AB[l]);
      o.trans[0] = static_cast<float>(sys[0].T_AB[l] * c.re);
      o.trans[1] = static_cast<float>(sys[1].T_AB[l] * c.im);
    }
  }
}

}  // namespace
}  // namespace layers::batch_detail
