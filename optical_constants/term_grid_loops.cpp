#include "optical_constants/term_grid_loops.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define TERM_GRID_CLONES __attribute__((target_clones("avx2", "default")))
#define TERM_EXP_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define TERM_GRID_CLONES
#define TERM_EXP_CLONES
#endif

// The quotient (r1 + i1 i) / (r2 + i2 i) with i1 = 0 as c_div
// forms it: ((r1 r2 + i1 i2) / n, (i1 r2 - r1 i2) / n), n = r2^2 + i2^2 in
// double, 1 + 0i where n = 0 (taken by selects, so the loop has no branch).
TERM_GRID_CLONES
void add_lorentz_quotient_on_grid(const lorentz_point& p, const float* nu, float* re, float* im, std::size_t n) {
  const double r1 = p.wp_2, i1 = 0.0f, wto_2 = p.wto_2, tau = p.tau;
  for (std::size_t k = 0; k < n; ++k) {
    const double x = nu[k];
    const double r2 = static_cast<float>(wto_2 - x * x);
    const double i2 = static_cast<float>(-x * tau);
    const double m = r2 * r2 + i2 * i2;
    const bool zero = m == 0.0;
    const double d = zero ? 1.0 : m;
    const float qr = static_cast<float>((r1 * r2 + i1 * i2) / d);
    const float qi = static_cast<float>((i1 * r2 - r1 * i2) / d);
    re[k] += zero ? 1.0f : qr;
    im[k] += zero ? 0.0f : qi;
  }
}

TERM_EXP_CLONES
void term_exp_on_grid(const double* x, double* out, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) out[k] = term_exp(x[k]);
}

TERM_GRID_CLONES
void ojl_tail_on_grid(const ojl_tail& t, const float* nu, const double* ex, float* out, std::size_t n) {
  const ojl_tail c = t;
  if (c.equal && c.same) {
    for (std::size_t k = 0; k < n; ++k) out[k] = ojl_tail::im_chi(c.strength, c.equal_j(nu[k], ex[2 * k], ex[2 * k]), nu[k]);
  } else if (c.equal) {
    for (std::size_t k = 0; k < n; ++k)
      out[k] = ojl_tail::im_chi(c.strength, c.equal_j(nu[k], ex[2 * k], ex[2 * k + 1]), nu[k]);
  } else {
    for (std::size_t k = 0; k < n; ++k) out[k] = ojl_tail::im_chi(c.strength, c.unequal_j(ex + 4 * k), nu[k]);
  }
}

TERM_GRID_CLONES
void add_tauc_lorentz_on_grid(const tauc_lorentz_point& t, const float* nu, float* re, float* im, std::size_t n) {
  const tauc_lorentz_point c = t;
  for (std::size_t k = 0; k < n; ++k) {
    re[k] += 0.0f;
    im[k] += c.im_chi(nu[k]);
  }
}
