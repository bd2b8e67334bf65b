#pragma once
// Pairs of doubles handled together by the fast kernels: lane 0 carries the
// s polarisation, lane 1 the p polarisation, so that both run through one
// sequence of packed instructions. Each lane computes exactly what the scalar
// formula computes (same operations in the same order), so the packing does not
// change a result. Internal to the layers library.
//
// damped_phase(a, b) = exp(-a) (cos b + i sin b) by polynomials: relative
// error of a few units in the last place, no library call for |b| < 1.6e6 and
// -700 < a < 700 (otherwise the library functions are used).

#include <bit>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "layers/optics_math.h"

namespace layers::lanes {

typedef double v2 __attribute__((vector_size(16)));

inline v2 splat(double x) { return v2{x, x}; }
inline v2 vsqrt(v2 x) {
#if defined(__SSE2__)
  return reinterpret_cast<v2>(_mm_sqrt_pd(reinterpret_cast<__m128d>(x)));
#else
  return v2{std::sqrt(x[0]), std::sqrt(x[1])};
#endif
}
// true when the comparison holds in either lane
template <typename M>
inline bool any(M mask) {
#if defined(__SSE2__)
  return _mm_movemask_pd(reinterpret_cast<__m128d>(mask)) != 0;
#else
  return mask[0] != 0 || mask[1] != 0;
#endif
}
// lane by lane: mask ? a : b
template <typename M>
inline v2 select(M mask, v2 a, v2 b) {
  return mask ? a : b;
}

// Complex numbers of the two lanes.
struct zv {
  v2 re, im;
};
inline zv splat(zd z) { return {splat(z.re), splat(z.im)}; }
inline zv operator+(zv a, zv b) { return {a.re + b.re, a.im + b.im}; }
inline zv operator-(zv a, zv b) { return {a.re - b.re, a.im - b.im}; }
inline zv operator*(zv a, zv b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
// complex times a complex number shared by both lanes
inline zv operator*(zv a, zd b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
inline zv operator*(zd a, zv b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
inline zv operator*(zv a, v2 f) { return {a.re * f, a.im * f}; }
inline v2 norm2(zv a) { return a.re * a.re + a.im * a.im; }
inline zd lane(zv a, int k) { return {a.re[k], a.im[k]}; }

// exp(-a) (cos b + i sin b).
[[gnu::always_inline]] inline zd damped_phase(double a, double b) {
  if (!(std::fabs(b) < 1.6e6) || !(a > -700.0 && a < 700.0)) {
    const double e = std::exp(-a);
    return {e * std::cos(b), e * std::sin(b)};
  }
  // exp(x), x = -a: x = k ln 2 + r with |r| <= ln2 / 2; ln2_hi has 32
  // significant bits, so k ln2_hi is exact.
  constexpr double log2e = 1.44269504088896338700e+00;
  constexpr double ln2_hi = 6.93147180369123816490e-01, ln2_lo = 1.90821492927058770002e-10;
  constexpr double shifter = 0x1.8p52;
  const double x = -a;
  const double tk = x * log2e + shifter;
  const double k = tk - shifter;
  const auto ki = static_cast<std::int64_t>(k);
  const double r = (x - k * ln2_hi) - k * ln2_lo;
  // Taylor series to degree 13 (remainder below 1e-17 for |r| <= 0.347),
  // exp(r) = 1 + (r + r^2 q(r)), q by Estrin's scheme for a short dependency chain
  const double r2 = r * r, r4 = r2 * r2;
  const double e0 = (1.0 / 2 + r * (1.0 / 6)) + r2 * (1.0 / 24 + r * (1.0 / 120));
  const double e1 = (1.0 / 720 + r * (1.0 / 5040)) + r2 * (1.0 / 40320 + r * (1.0 / 362880));
  const double e2 = (1.0 / 3628800 + r * (1.0 / 39916800)) + r2 * (1.0 / 479001600 + r * (1.0 / 6227020800));
  const double er = 1.0 + (r + r2 * (e0 + r4 * (e1 + r4 * e2)));
  const double e = er * std::bit_cast<double>(static_cast<std::uint64_t>(ki + 1023) << 52);

  // sin and cos: b = n pi/2 + y with |y| <= pi/4; pio2_1 and pio2_2 have 33
  // significant bits, so n pio2_1 and n pio2_2 are exact for |n| < 2^20.
  constexpr double two_over_pi = 6.36619772367581382433e-01;
  constexpr double pio2_1 = 1.57079632673412561417e+00, pio2_2 = 6.07710050630396597660e-11,
                   pio2_2t = 2.02226624879595063154e-21;
  const double tn = b * two_over_pi + shifter;
  const double n = tn - shifter;
  const auto quadrant = static_cast<unsigned>(std::bit_cast<std::uint64_t>(tn)) & 3u;
  const double y = ((b - n * pio2_1) - n * pio2_2) - n * pio2_2t;
  const double z = y * y;
  // kernel polynomials on |y| <= pi/4, sin in lane 0 and cos in lane 1 (Estrin's scheme)
  const double z2 = z * z;
  const v2 q01 = v2{-1.66666666666666324348e-01, 4.16666666666666019037e-02} +
                 v2{8.33333333332248946124e-03, -1.38888888888741095749e-03} * z;
  const v2 q23 = v2{-1.98412698298579493134e-04, 2.48015872894767294178e-05} +
                 v2{2.75573137070700676789e-06, -2.75573143513906633035e-07} * z;
  const v2 q45 = v2{-2.50507602534068634195e-08, 2.08757232129817482790e-09} +
                 v2{1.58969099521155010221e-10, -1.13596475577881948265e-11} * z;
  const v2 q = q01 + z2 * (q23 + z2 * q45);
  const double s = y + y * z * q[0];
  const double hz = 0.5 * z;
  const double w = 1.0 - hz;
  const double c = w + (((1.0 - w) - hz) + z * z * q[1]);
  double sn = (quadrant & 1u) ? c : s;
  double cs = (quadrant & 1u) ? s : c;
  if (quadrant & 2u) sn = -sn;
  if ((quadrant + 1u) & 2u) cs = -cs;
  return {e * cs, e * sn};
}

// Phase factor P = exp(2 pi i nu q d) of the stack path, a = 2 pi nu d Im q,
// b = 2 pi nu d Re q: magnitude 1e300 (phase kept) for a < -690, 0 for
// a > 708, otherwise damped_phase.
inline zd stack_phase(double a, double b) {
  if (-a > 690.0) return {1e300 * std::cos(b), 1e300 * std::sin(b)};
  if (a > 708.0) return {0.0, 0.0};
  return damped_phase(a, b);
}

// Generalised index q = sqrt(x + i y) with Im q >= 0 (0 for 0), by the
// half-angle form with m = sqrt(x^2 + y^2): x >= 0: Re q = sqrt((m + x)/2),
// Im q = y / (2 Re q), both negated when Im q < 0; x < 0: Im q = sqrt((m - x)/2),
// Re q = y / (2 Im q) (0 for y = 0). Where x^2 + y^2 leaves [1e-290, 1e290]
// the library's hypot takes over (imag_sqrt). The batch kernels compute the
// same lane by lane.
inline zd generalized_root(double x, double y) {
  const double m2 = x * x + y * y;
  if (!(m2 >= 1e-290 && m2 <= 1e290)) return zd_of(imag_sqrt({x, y}));
  const double m = std::sqrt(m2);
  if (x >= 0.0) {
    const double re = std::sqrt(0.5 * (m + x));
    const double im = y / (2.0 * re);
    if (im < 0.0) return {-re, -im};
    return {re, im};
  }
  const double im = std::sqrt(0.5 * (m - x));
  return {y == 0.0 ? 0.0 : y / (2.0 * im), im};
}

}  // namespace layers::lanes
