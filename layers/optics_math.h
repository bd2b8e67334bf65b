#pragma once
// Complex helpers of the optics kernels. Every routine is written out with
// real arithmetic so that hot loops never call the general complex routines
// of the run-time library; each keeps the failure rule the kernels rely on:
//   cd_div:       a / b, both parts 1e10 for a zero divisor (double routine)
//   c_div:        a / b in Single precision, 1 + 0i when the division fails
//   c__div:       a / b, 1 + 0i for a zero divisor
//   imag_sqrt:    square root whose imaginary part is not negative, 0 for 0
//   original_sqrt: half-angle root: Re = sign(Im z) sqrt((|z| + Re z)/2),
//                 Im = sqrt((|z| - Re z)/2), sign +1 for Im z >= 0
//   exp_capped:   complex exponential; magnitude 1e300 (phase kept) on overflow

#include <algorithm>
#include <cmath>
#include <complex>

namespace layers {

using complex = std::complex<double>;

// Plain pair of doubles for the innermost loops: kept in registers, no
// library calls, no packing of the two parts.
struct zd {
  double re = 0.0, im = 0.0;
};
inline zd operator+(zd a, zd b) { return {a.re + b.re, a.im + b.im}; }
inline zd operator-(zd a, zd b) { return {a.re - b.re, a.im - b.im}; }
inline zd operator-(zd a) { return {-a.re, -a.im}; }
inline zd operator*(zd a, zd b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
inline zd operator*(zd a, double f) { return {a.re * f, a.im * f}; }
inline double norm2(zd a) { return a.re * a.re + a.im * a.im; }
inline zd zd_of(complex z) { return {z.real(), z.imag()}; }
inline complex complex_of(zd z) { return {z.re, z.im}; }

inline complex cmul(complex a, complex b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}
inline double norm2(complex a) { return a.real() * a.real() + a.imag() * a.imag(); }
inline complex conj_of(complex a) { return {a.real(), -a.imag()}; }
inline complex scale(complex a, double f) { return {a.real() * f, a.imag() * f}; }

// a / b by the conjugate; a zero divisor gives 1e10 + 1e10 i.
inline complex cd_div(complex a, complex b) {
  const double m = norm2(b);
  if (m == 0.0) return {1e10, 1e10};
  const double f = 1.0 / m;
  return {(a.real() * b.real() + a.imag() * b.imag()) * f, (a.imag() * b.real() - a.real() * b.imag()) * f};
}

// 1 / b with the rule of cd_div: when the divisor is zero, every quotient x / b
// is 1e10 + 1e10 i; callers test `zero` and substitute.
struct reciprocal {
  complex value;
  bool zero;
};
inline reciprocal cd_reciprocal(complex b) {
  const double m = norm2(b);
  if (m == 0.0) return {{0.0, 0.0}, true};
  const double f = 1.0 / m;
  return {{b.real() * f, -b.imag() * f}, false};
}
inline complex times_reciprocal(complex a, const reciprocal& r) {
  return r.zero ? complex{1e10, 1e10} : cmul(a, r.value);
}

// a / b, 1 + 0i for a zero divisor or a quotient that is not finite.
inline complex c__div(complex a, complex b) {
  const double m = norm2(b);
  if (m == 0.0) return {1.0, 0.0};
  complex q{(a.real() * b.real() + a.imag() * b.imag()) / m, (a.imag() * b.real() - a.real() * b.imag()) / m};
  if (!std::isfinite(q.real()) || !std::isfinite(q.imag())) {
    // the product form overflowed or underflowed: scale the divisor first
    const long double s = std::fabs(b.real()) > std::fabs(b.imag()) ? std::fabs(b.real()) : std::fabs(b.imag());
    const long double br = b.real() / s, bi = b.imag() / s, mm = br * br + bi * bi;
    const long double qr = (a.real() * br + a.imag() * bi) / mm / s;
    const long double qi = (a.imag() * br - a.real() * bi) / mm / s;
    q = {static_cast<double>(qr), static_cast<double>(qi)};
    if (!std::isfinite(q.real()) || !std::isfinite(q.imag())) return {1.0, 0.0};
  }
  return q;
}

// Single-precision complex numbers, for the kernels that keep Singles.
struct complex_single {
  float re = 0.0f, im = 0.0f;
};
inline complex_single c_mult(complex_single a, complex_single b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
inline complex_single c_add(complex_single a, complex_single b) { return {a.re + b.re, a.im + b.im}; }
// a / b in Single precision; 1 + 0i when the divisor is zero or the quotient is not finite.
inline complex_single c_div(complex_single a, complex_single b) {
  const float m = b.re * b.re + b.im * b.im;
  if (m == 0.0f) return {1.0f, 0.0f};
  const complex_single q{(a.re * b.re + a.im * b.im) / m, (a.im * b.re - a.re * b.im) / m};
  if (!std::isfinite(q.re) || !std::isfinite(q.im)) return {1.0f, 0.0f};
  return q;
}
// Single root by modulus and half phase, imaginary part not negative; (0, 0) for 0.
inline complex_single c_sqrt(float re, float im) {
  if (re == 0.0f && im == 0.0f) return {0.0f, 0.0f};
  const float r = std::sqrt(std::sqrt(re * re + im * im));
  const float half_phase = 0.5f * std::atan2(im, re);
  complex_single q{r * std::cos(half_phase), r * std::sin(half_phase)};
  if (q.im < 0.0f) q = {-q.re, -q.im};
  return q;
}

// Root with non-negative imaginary part (0 for 0), by the half-angle form.
inline complex imag_sqrt(complex z) {
  const double x = z.real(), y = z.imag();
  if (x == 0.0 && y == 0.0) return {0.0, 0.0};
  const double m = std::hypot(x, y);
  if (x >= 0.0) {
    const double re = std::sqrt(0.5 * (m + x));
    const double im = y / (2.0 * re);
    if (im < 0.0) return {-re, -im};
    return {re, im};
  }
  const double im = std::sqrt(0.5 * (m - x));  // > 0
  return {y == 0.0 ? 0.0 : y / (2.0 * im), im};  // Re takes the sign of Im z
}

inline complex original_sqrt(complex z) {
  const double x = z.real(), y = z.imag();
  if (x == 0.0 && y == 0.0) return {0.0, 0.0};
  const double m = std::hypot(x, y);
  const double sign = y >= 0.0 ? 1.0 : -1.0;
  return {sign * std::sqrt(std::max(0.0, 0.5 * (m + x))), std::sqrt(std::max(0.0, 0.5 * (m - x)))};
}

inline complex exp_capped(complex z) {
  const double s = std::sin(z.imag()), c = std::cos(z.imag());
  if (z.real() > 690.0) return {1e300 * c, 1e300 * s};
  const double e = std::exp(z.real());
  return {e * c, e * s};
}

// sin(x)/x, 1 when |x| < 1e-6 (argument and result Singles).
inline float si(float x) { return std::fabs(x) < 1e-6f ? 1.0f : std::sin(x) / x; }

}  // namespace layers
