#pragma once
// Grid loops of the closed-form terms whose formula is one complex quotient,
// written so that the compiler runs several points per instruction (no
// branch, the divisions as plain double divisions), and built for the widest
// vector unit the processor has (chosen at run time).

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>

#include "core/complex_math.h"

// chi(nu) = omega_p^2 / ((omega_to^2 - nu^2) - i nu omega_tau), nu in 1/cm: the
// harmonic oscillator, with omega_to^2 = 0 the Drude terms, with a damping
// that changes with nu the Kim oscillator. As c_div: omega_p^2 and both parts
// of the divisor as Singles, n = r^2 + i^2 and the quotients in double, a
// zero divisor gives 1 + 0i. omega_p^2 is held as a Single, omega_to^2 and
// omega_tau in double.
struct lorentz_point {
  float wp_2;
  double wto_2, tau;
  void operator()(double nu, float& real_part, float& imag_part) const {
    c_div(wp_2, 0.0f, static_cast<float>(wto_2 - nu * nu), static_cast<float>(-nu * tau), real_part, imag_part);
  }
};

// The quotient above added to re and im at every wavenumber of the grid;
// every point gets bit for bit the value of lorentz_point.
void add_lorentz_quotient_on_grid(const lorentz_point& p, const float* nu, float* re, float* im, std::size_t n);

// e^x for the terms whose formulas hold exponentials, one branch-free formula
// for a point alone (calc) and for the grid loop (term_exp_on_grid), so both
// give the same bits:
//   k = nearest integer to x/ln2 (x limited to [-746, 710]),
//   r = (x - k ln2_hi) - k ln2_lo, |r| <= ln2/2 (ln2_hi has trailing zero bits, so k ln2_hi is exact),
//   e^x = (sum_{n=0..13} r^n/n!) 2^(k - floor(k/2)) 2^floor(k/2),
// the series evaluated by Horner's rule (its remainder is below 1e-17
// relative), each power of two built from its exponent bits, so that a
// subnormal result is rounded once. Within 2 ulp of the exact value; 0 below
// -745.2, +inf above 709.79, NaN for NaN.
inline double term_exp(double x) {
  constexpr double log2e = 1.4426950408889634074;
  constexpr double ln2_hi = 6.93147180369123816490e-01, ln2_lo = 1.90821492927058770002e-10;
  constexpr double shifter = 0x1.8p52;  // x + shifter holds round(x) in its low mantissa bits
  constexpr double c[14] = {1.0,          1.0,           1.0 / 2,        1.0 / 6,         1.0 / 24,
                            1.0 / 120,    1.0 / 720,     1.0 / 5040,     1.0 / 40320,     1.0 / 362880,
                            1.0 / 3628800, 1.0 / 39916800, 1.0 / 479001600, 1.0 / 6227020800};
  const double xc = x < -746.0 ? -746.0 : (x > 710.0 ? 710.0 : x);
  const double shifted = xc * log2e + shifter;
  const double kd = shifted - shifter;
  const double r = (xc - kd * ln2_hi) - kd * ln2_lo;
  double p = c[13];
  for (int n = 12; n >= 0; --n) p = p * r + c[n];
  const auto k = static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(shifted) - std::bit_cast<std::uint64_t>(shifter));
  const std::int64_t k1 = k >> 1, k2 = k - k1;
  const double s1 = std::bit_cast<double>(static_cast<std::uint64_t>(k1 + 1023) << 52);
  const double s2 = std::bit_cast<double>(static_cast<std::uint64_t>(k2 + 1023) << 52);
  return p * s1 * s2;
}

// out[k] = term_exp(x[k]) for k < n, several points per instruction.
void term_exp_on_grid(const double* x, double* out, std::size_t n);

// The OJL interband transition below its band edge (tail transitions), from
// the values ex of its exponentials (the term's first stage: slots 2 for
// equal tails, 4 for unequal ones), x = nu - E0:
//   equal tails:   J = e^(x/gc) gc^2/sqrt(e/2) y(gv/2gc) + e^(x/gv) (gv/2e) (E0 - nu + gv),
//                  e^(x/gv) = e^(x/gc) where gc = gv
//   unequal tails: J = e^(x/gc) gc^2/sqrt(2e) y(gv/2gc) + tail_mix (e^((x - gc/2)/gv) - e^((x - gv/2)/gc))
//                      + e^(x/gv) gv^2/sqrt(2e) y(gc/2gv)
// and Im chi = strength J / ((nu/1e4)^2 + 10), J rounded to Single first.
struct ojl_tail {
  double e0, gv, gc, strength, y_v_c, y_c_v;
  double tail_v;    // gv/(2e)
  double tail_mix;  // sqrt(gv gc) (0.5/sqrt e) gc gv/(gv - gc)
  bool equal;       // |gc/gv - 1| < 1e-4
  bool same;        // gc == gv

  std::size_t slots() const { return equal ? 2 : 4; }

  static float im_chi(double strength, double J, double nu) {
    const float j = static_cast<float>(J);
    return static_cast<float>(strength * j / ((nu / 1e4) * (nu / 1e4) + 10.0));
  }
  // Equal tails; ex_v is ex_c where gc = gv.
  double equal_j(double nu, double ex_c, double ex_v) const {
    const double sqrt_half_e = std::sqrt(std::numbers::e / 2.0);
    return ex_c * gc * gc / sqrt_half_e * y_v_c + ex_v * tail_v * (e0 - nu + gv);
  }
  double unequal_j(const double* ex) const {
    const double s2e = std::sqrt(2.0 * std::numbers::e);
    return ex[0] * gc * gc / s2e * y_v_c + tail_mix * (ex[1] - ex[2]) + ex[3] * gv * gv / s2e * y_c_v;
  }
  float value(double nu, const double* ex) const {
    const double J = equal ? equal_j(nu, ex[0], same ? ex[0] : ex[1]) : unequal_j(ex);
    return im_chi(strength, J, nu);
  }
};

// out[k] = t.value(nu[k], ex + k t.slots()) for k < n, several points per
// instruction (also where nu[k] is not below the band edge: the caller
// takes those from the band formula).
void ojl_tail_on_grid(const ojl_tail& t, const float* nu, const double* ex, float* out, std::size_t n);

// The Tauc-Lorentz term: above the gap Eg
//   Im chi(nu) = A^2 E0 C (nu - Eg)^2 / (nu ((nu^2 - E0^2)^2 + nu^2 C^2)),
// 0 at and below it (and for NaN), Re chi = 0; nu, Eg, E0 and C in 1/cm. The
// divisor (nu^2 - E0^2)^2 + nu^2 C^2 is rounded to Single, the numerator
// A^2 E0 C is taken once (a2_e0_c), and the quotient is formed as
// a2_e0_c (nu - Eg)^2 / nu / divisor. The value is computed for every point and
// then taken or not, so that the grid loop has no branch and gives the bits of
// a point alone.
struct tauc_lorentz_point {
  double gap, e0_2, c, a2_e0_c;
  float im_chi(double nu) const {
    const double w = nu * nu - e0_2;
    const float D = static_cast<float>(w * w + (nu * c) * (nu * c));
    const double dg = nu - gap;
    const float v = static_cast<float>(a2_e0_c * dg * dg / nu / D);
    return nu > gap ? v : 0.0f;
  }
};

// re[k] += 0, im[k] += t.im_chi(nu[k]) for k < n, several points per instruction.
void add_tauc_lorentz_on_grid(const tauc_lorentz_point& t, const float* nu, float* re, float* im, std::size_t n);
