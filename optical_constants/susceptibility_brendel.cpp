#include "optical_constants/susceptibility_brendel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

#include "core/complex_math.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "optical_constants/term_grid_loops.h"

namespace {

// Double complex quotient; a zero divisor gives 1e10 + 1e10 i.
inline Tcomplex pole_div(const Tcomplex& a, const Tcomplex& b) {
  const double n = b.r * b.r + b.i * b.i;
  if (!(n > 0.0)) return {1e10, 1e10};
  const double inv = 1.0 / n;
  return {(a.r * b.r + a.i * b.i) * inv, (a.i * b.r - a.r * b.i) * inv};
}

// a / z for a real a.
inline Tcomplex real_over(double a, const Tcomplex& z) {
  const double f = a / (z.r * z.r + z.i * z.i);
  return {z.r * f, -z.i * f};
}

struct brendel_pole {
  double a, b;  // pole offset in units of sigma: z = omega_to + sigma (a + i b)
  Tcomplex c;   // weight
};

constexpr brendel_pole brendel_poles[6] = {
    {1.460839, 0.843416, {0.076655, -0.132771}}, {-1.460839, 0.843416, {0.076655, 0.132771}},
    {0.0, 1.68683, {0.153246, 0.0}},             {-0.66317, 0.66317, {0.116131, 0.116131}},
    {0.66317, 0.66317, {0.116131, -0.116131}},   {0.0, 0.361855, {0.031805, 0.0}},
};

}  // namespace

// ---------------------------------------------------------------------------
// brendel_osc

brendel_osc::brendel_osc() {
  type_spec = "Brendel oscillator";
  name = "BO";
  color_in_list = 0x0096FFFF;
}

// chi(nu) = 1/(sqrt(2 pi) sigma) Int exp(-(x - w0)^2/(2 sigma^2)) wp^2/(x^2 - nu^2 - i nu g) dx
// (all in 1/cm), approximated to about 1 % near the resonance by six poles and
// a correction, with s = sqrt(nu^2 - i g nu) (Im s >= 0), z_k = w0 + sigma (a_k + i b_k):
//   S = sum_k c_k / (z_k^2 - nu^2 + i g nu)                         (rounded to Single)
//   Q = (i/(sigma sqrt 2)) (0.1243/(1 + u1^2) + 0.4953/(1 + u2^4) + 0.3856/(1 + u3^6)) / s,
//       u_j = (s - w0)/(d_j sigma), d = 0.361855, 0.937864, 2.06507
//   chi = sqrt(pi) wp^2 conj(S + Q).
// The terms' constants (z_k^2 without nu, 1/(d_j sigma), ...) are taken once
// per sweep over a grid; per point the ten quotients share their divisions
// (one reciprocal of the product of the divisors' squared moduli for the six
// poles, one for the other four), unless a product leaves the safe range of
// double, where each quotient is divided on its own.
void brendel_osc::calc(float wavenumber, float& real_part, float& imag_part) {
  const brendel_constants c = constants();
  brendel_points<1>(c, &wavenumber, &real_part, &imag_part);
}

void brendel_osc::add_on_grid(std::span<const float> nu, std::span<float> re, std::span<float> im) {
  const brendel_constants c = constants();
  constexpr std::size_t block = 4;
  const std::size_t n = nu.size();
  std::size_t i = 0;
  float r[block], m[block];
  for (; i + block <= n; i += block) {
    brendel_points<block>(c, nu.data() + i, r, m);
    for (std::size_t b = 0; b < block; ++b) {
      re[i + b] += r[b];
      im[i + b] += m[b];
    }
  }
  for (; i < n; ++i) {
    brendel_points<1>(c, nu.data() + i, r, m);
    re[i] += r[0];
    im[i] += m[0];
  }
}

brendel_osc::brendel_constants brendel_osc::constants() const {
  brendel_constants c;
  c.w0 = omega_to;
  c.g = omega_tau;
  const double sg = sigma;
  for (int k = 0; k < 6; ++k) {
    const brendel_pole& p = brendel_poles[k];
    const double zr = c.w0 + sg * p.a;
    const double zi = sg * p.b;
    c.pole_re[k] = zr * zr - zi * zi;
    c.pole_im[k] = 2.0 * zr * zi;
  }
  c.k1 = 1.0 / (0.361855 * sg);
  c.k2 = 1.0 / (0.937864 * sg);
  c.k3 = 1.0 / (2.06507 * sg);
  c.q = 1.0 / (sg * std::numbers::sqrt2);
  c.f = static_cast<float>(std::sqrt(std::numbers::pi) * double(omega_p) * omega_p);
  return c;
}

// One point of the sum above, each quotient divided on its own: the
// reference the shared divisions follow, and the way for points where they
// cannot be used.
void brendel_osc::brendel_point(const brendel_constants& c, double nu, float& real_part, float& imag_part) {
  const double g_nu = c.g * nu;
  const Tcomplex s = c__imag_sqrt({nu * nu, -g_nu});
  Tcomplex S{0.0, 0.0};
  for (int k = 0; k < 6; ++k)
    S = c__add(S, pole_div(brendel_poles[k].c, {c.pole_re[k] - nu * nu, c.pole_im[k] + g_nu}));
  S = {static_cast<float>(S.r), static_cast<float>(S.i)};
  const double xr = s.r - c.w0, xi = s.i;
  const Tcomplex u1{c.k1 * xr, c.k1 * xi};
  const Tcomplex u2{c.k2 * xr, c.k2 * xi};
  const Tcomplex u3{c.k3 * xr, c.k3 * xi};
  const Tcomplex u1_2 = c__mult(u1, u1);
  const Tcomplex u2_2 = c__mult(u2, u2);
  const Tcomplex u3_2 = c__mult(u3, u3);
  const Tcomplex u2_4 = c__mult(u2_2, u2_2);
  const Tcomplex u3_6 = c__mult(c__mult(u3_2, u3_2), u3_2);
  Tcomplex sum = real_over(0.1243, c__add(one(), u1_2));
  sum = c__add(sum, real_over(0.4953, c__add(one(), u2_4)));
  sum = c__add(sum, real_over(0.3856, c__add(one(), u3_6)));
  const Tcomplex Q = c__div(c__mult(Tcomplex{0.0, c.q}, sum), s);
  real_part = c.f * static_cast<float>(S.r + Q.r);
  imag_part = c.f * static_cast<float>(-(S.i + Q.i));
}

// B points at once, each step over all of them (independent chains that the
// processor overlaps). Per point the ten quotients share two divisions: one
// reciprocal of the product of the six pole divisors' squared moduli, one of
// the other four; a point whose products leave the safe range of double, or
// whose root s is 0, is computed by brendel_point.
template <std::size_t B>
void brendel_osc::brendel_points(const brendel_constants& c, const float* nu_in, float* re_out, float* im_out) {
  double nu[B], g_nu[B], nu2[B], sr[B], si[B], low[B], high[B];
  for (std::size_t b = 0; b < B; ++b) {
    nu[b] = nu_in[b];
    g_nu[b] = c.g * nu[b];
    nu2[b] = nu[b] * nu[b];
    // s: the root of nu^2 - i g nu with Im s >= 0 (nu^2 >= 0), as c__imag_sqrt takes it.
    const double zi = -g_nu[b];
    const double zz = nu2[b] * nu2[b] + zi * zi;
    const double a = std::sqrt(zz);
    const double t = std::sqrt(0.5 * a + 0.5 * nu2[b]);
    const double h = zi / (2.0 * t);
    sr[b] = h < 0.0 ? -t : t;
    si[b] = h < 0.0 ? -h : h;
    // The range every product below must stay in ([1e-290, 1e290]); a root
    // of 0 or outside the range of the algebraic formulas falls out too.
    low[b] = zz * 1e-290 / DBL_MIN;
    high[b] = zz / DBL_MAX * 1e290;
  }

  // The six poles: c_k / D_k = c_k conj(D_k) / |D_k|^2 with the running
  // products p_k of the |D_k|^2 and one division.
  double dr[6][B], di[6][B], dn[6][B], p[6][B];
  for (int k = 0; k < 6; ++k)
    for (std::size_t b = 0; b < B; ++b) {
      dr[k][b] = c.pole_re[k] - nu2[b];
      di[k][b] = c.pole_im[k] + g_nu[b];
      dn[k][b] = dr[k][b] * dr[k][b] + di[k][b] * di[k][b];
    }
  for (std::size_t b = 0; b < B; ++b) p[0][b] = dn[0][b];
  for (int k = 1; k < 6; ++k)
    for (std::size_t b = 0; b < B; ++b) p[k][b] = p[k - 1][b] * dn[k][b];
  for (int k = 0; k < 6; ++k)
    for (std::size_t b = 0; b < B; ++b) {
      low[b] = std::min(low[b], p[k][b]);
      high[b] = std::max(high[b], p[k][b]);
    }
  double Sr[B], Si[B], r[B];
  for (std::size_t b = 0; b < B; ++b) {
    r[b] = 1.0 / p[5][b];
    Sr[b] = 0.0;
    Si[b] = 0.0;
  }
  for (int k = 5; k >= 0; --k) {
    const double wr = brendel_poles[k].c.r, wi = brendel_poles[k].c.i;
    for (std::size_t b = 0; b < B; ++b) {
      const double inv = k > 0 ? r[b] * p[k - 1][b] : r[b];
      r[b] *= dn[k][b];
      Sr[b] += (wr * dr[k][b] + wi * di[k][b]) * inv;
      Si[b] += (wi * dr[k][b] - wr * di[k][b]) * inv;
    }
  }

  // The correction: with x = s - w0, u_j^m = (k_j^m) x^m; three
  // real-over-complex quotients and the division by s share one division.
  const double c1 = c.k1 * c.k1, k2_2 = c.k2 * c.k2, c2 = k2_2 * k2_2, k3_2 = c.k3 * c.k3, c3 = k3_2 * k3_2 * k3_2;
  for (std::size_t b = 0; b < B; ++b) {
    const double xr = sr[b] - c.w0, xi = si[b];
    const double x2r = xr * xr - xi * xi, x2i = 2.0 * xr * xi;
    const double x4r = x2r * x2r - x2i * x2i, x4i = 2.0 * x2r * x2i;
    const double x6r = x4r * x2r - x4i * x2i, x6i = x4r * x2i + x4i * x2r;
    const double e1r = 1.0 + c1 * x2r, e1i = c1 * x2i;
    const double e2r = 1.0 + c2 * x4r, e2i = c2 * x4i;
    const double e3r = 1.0 + c3 * x6r, e3i = c3 * x6i;
    const double n1 = e1r * e1r + e1i * e1i, n2 = e2r * e2r + e2i * e2i, n3 = e3r * e3r + e3i * e3i;
    const double ns = sr[b] * sr[b] + si[b] * si[b];
    const double p12 = n1 * n2, p123 = p12 * n3, all = p123 * ns;
    low[b] = std::min(std::min(low[b], n1), std::min(std::min(p12, p123), all));
    high[b] = std::max(std::max(high[b], n1), std::max(std::max(p12, p123), all));
    double q = 1.0 / all;
    const double inv_s = q * p123;
    q *= ns;
    const double f3 = 0.3856 * (q * p12);
    q *= n3;
    const double f2 = 0.4953 * (q * n1);
    const double f1 = 0.1243 * (q * n2);
    const double sum_r = e1r * f1 + e2r * f2 + e3r * f3;
    const double sum_i = -e1i * f1 - e2i * f2 - e3i * f3;
    const double num_r = -c.q * sum_i, num_i = c.q * sum_r;  // i q sum
    const double Qr = (num_r * sr[b] + num_i * si[b]) * inv_s;
    const double Qi = (num_i * sr[b] - num_r * si[b]) * inv_s;
    re_out[b] = c.f * static_cast<float>(static_cast<double>(static_cast<float>(Sr[b])) + Qr);
    im_out[b] = c.f * static_cast<float>(-(static_cast<double>(static_cast<float>(Si[b])) + Qi));
  }
  for (std::size_t b = 0; b < B; ++b)
    if (!(low[b] >= 1e-290 && high[b] <= 1e290)) brendel_point(c, nu[b], re_out[b], im_out[b]);
}

void brendel_osc::make_display() {
  display = "Brendel at " + single_to_string(omega_to, 8, 1) + " width " + single_to_string(sigma, 8, 2);
}

void brendel_osc::set_default_name() { name = single_to_string(omega_to, 8, 0); }

float brendel_osc::distance_to_wavenumber(float the_wavenumber) {
  return static_cast<float>(std::fabs(double(the_wavenumber) - omega_to));
}

constexpr term_field brendel_fields[] = {
    // field, unit, grid label, width, decimals, fit suffix, fit decimals, dialog caption, decimals
    {&brendel_osc::omega_to, "1/cm", "Pos.", 8, 1, ": resonance frequency", 4, "Resonance frequency", 1},
    {&brendel_osc::omega_p, "1/cm", "Str.", 8, 1, ": oscillator strength", 4, "Oscillator strength", 1},
    {&brendel_osc::omega_tau, "1/cm", "Damp.", 8, 3, ": damping", 4, "Damping", 3},
    {&brendel_osc::sigma, "1/cm", "Width", 8, 3, ": distribution width", 4, "Distribution width", 3},
    term_field::name_row("Name"),
};

std::span<const term_field> brendel_osc::fields() const { return brendel_fields; }

bool brendel_osc::describe_dialog(term_dialog& d) { return table_dialog(d, "Tbrendel_dialog", "Brendel oscillator"); }

// ---------------------------------------------------------------------------
// kim_osc

kim_osc::kim_osc() {
  type_spec = "Kim oscillator";
  name = "KO";
  color_in_list = 0x00AAAAFF;
  sigma = 0.01f;
}

// chi(nu) = wp^2 / (w0^2 - nu^2 - i nu Gamma(nu)), Gamma(nu) = g exp(-((nu - w0)/g)^2/(1 + alpha^2))
// rounded to Single: Gaussian-like wings for small alpha, the Lorentzian
// harmonic oscillator for large alpha; at nu = w0 always the oscillator value.
// Far in the Gaussian wings Gamma rounds to 0 as a Single: where the exponent
// lies below ln(2^-151 / g) the exponential is not evaluated at all.
void kim_osc::calc(float wavenumber, float& real_part, float& imag_part) {
  // One point: not worth the logarithm of the cut-off (the result is the same).
  kim_point(kim_constants(false), wavenumber, real_part, imag_part);
}

void kim_osc::add_on_grid(std::span<const float> nu, std::span<float> re, std::span<float> im) {
  const kim_constants_t c = kim_constants(true);
  const std::size_t n = nu.size();
  for (std::size_t i = 0; i < n; ++i) {
    float r, m;
    kim_point(c, nu[i], r, m);
    re[i] += r;
    im[i] += m;
  }
}

kim_osc::kim_constants_t kim_osc::kim_constants(bool with_cut_off) const {
  kim_constants_t c;
  c.w0 = omega_to;
  c.g = omega_tau;
  c.w0_2 = double(omega_to) * omega_to;
  c.wp_2 = static_cast<float>(double(omega_p) * omega_p);
  c.spread = 1.0 + double(sigma) * sigma;
  // Below this exponent g exp(x) < 2^-151 rounds to 0 as a Single.
  c.zero_below = with_cut_off && c.g > 0.0 ? -151.0 * std::numbers::ln2 - std::log(c.g) : -HUGE_VAL;
  return c;
}

inline void kim_osc::kim_point(const kim_constants_t& c, double nu, float& real_part, float& imag_part) {
  const double q = (nu - c.w0) / c.g;
  const double x = -q * q / c.spread;
  const float damping = x < c.zero_below ? 0.0f : static_cast<float>(c.g * std::exp(x));
  lorentz_point{c.wp_2, c.w0_2, damping}(nu, real_part, imag_part);
}

// The Brendel oscillator's fields, the width read as the Gauss-Lorentz switch.
constexpr term_field kim_fields[] = {
    // field, unit, grid label, width, decimals, fit suffix, fit decimals, dialog caption, decimals
    {&kim_osc::omega_to, "1/cm", "Pos.", 8, 1, ": resonance frequency", 4, "Resonance frequency", 1},
    {&kim_osc::omega_p, "1/cm", "Str.", 8, 1, ": oscillator strength", 4, "Oscillator strength", 1},
    {&kim_osc::omega_tau, "1/cm", "Damp.", 8, 3, ": damping", 4, "Damping", 3},
    {&kim_osc::sigma, "1", "GL-switch", 8, 3, ": Gauss-Lorentz-switch", 4, "Gauss-Lorentz-switch", 3},
    term_field::name_row("Name"),
};

std::span<const term_field> kim_osc::fields() const { return kim_fields; }

bool kim_osc::describe_dialog(term_dialog& d) { return table_dialog(d, "Tkim_dialog", "Kim oscillator"); }

// ---------------------------------------------------------------------------
// gervais_osc

namespace {
// The four fields of a pair: their arrays, in the order of the fit
// parameters, the dialog rows of a pair and the stream (array after array).
struct gervais_column {
  std::array<float, gervais_osc::pairs> gervais_osc::*values;
  const char* unit;        // of the values
  const char* caption;     // dialog row
  const char* fit_suffix;  // fit name = pair name + suffix
  int decimals;            // dialog and fit
};
constexpr gervais_column gervais_columns[] = {
    {&gervais_osc::omega_to, "1/cm", "TO", ": TO", 1},
    {&gervais_osc::omega_to_tau, "1/cm", "damping TO", ": TO damping", 4},
    {&gervais_osc::omega_lo, "1/cm", "LO", ": LO", 1},
    {&gervais_osc::omega_lo_tau, "1/cm", "damping LO", ": LO damping", 4},
};
constexpr int gervais_column_count = static_cast<int>(std::size(gervais_columns));
}  // namespace

gervais_osc::gervais_osc() {
  type_spec = "Gervais oscillators";
  name.clear();
  color_in_list = 0x006464C8;
  omega_to.fill(1000.0f);
  omega_to_tau.fill(10.0f);
  omega_lo.fill(1200.0f);
  omega_lo_tau.fill(10.0f);
}

void gervais_osc::update_take_this() {
  for (int i = 0; i < pairs; ++i) take_this[i] = !osc_name[i].empty();
}

float gervais_osc::check_sum() const {
  float sum = 0.0f;
  for (int i = 0; i < pairs; ++i)
    if (take_this[i]) sum += omega_lo_tau[i] - omega_to_tau[i];
  return sum;
}

int gervais_osc::no_of_fit_parameters() const {
  int n = 1;
  for (int i = 0; i < pairs; ++i)
    if (take_this[i]) n += gervais_column_count;
  return n;
}

const float* gervais_osc::fit_field(int n, int& pair, const char*& suffix, int& decimals) const {
  int k = n - 2;  // 0-based among the pair parameters
  for (int i = 0; i < pairs; ++i) {
    if (!take_this[i]) continue;
    if (k < gervais_column_count) {
      const gervais_column& c = gervais_columns[k];
      pair = i;
      suffix = c.fit_suffix;
      decimals = c.decimals;
      return &(this->*c.values)[static_cast<std::size_t>(i)];
    }
    k -= gervais_column_count;
  }
  return nullptr;
}

void gervais_osc::get_fit_parameter(int n, int& decimals, float& value) const {
  if (n == 1) {
    decimals = 4;
    value = Eps_inf;
    return;
  }
  int pair = 0;
  const char* suffix = nullptr;
  if (n < 1) {
    susceptibility::get_fit_parameter(n, decimals, value);
    return;
  }
  const float* f = fit_field(n, pair, suffix, decimals);
  if (f)
    value = *f;
  else
    susceptibility::get_fit_parameter(n, decimals, value);
}

std::string gervais_osc::name_of_fit_parameter(int n) const {
  if (n == 1) return "Dielectric background";
  int pair = 0, decimals = 0;
  const char* suffix = nullptr;
  if (n < 1 || !fit_field(n, pair, suffix, decimals)) return susceptibility::name_of_fit_parameter(n);
  return osc_name[pair] + suffix;
}

void gervais_osc::set_fit_parameter(int n, float value) {
  if (n == 1) {
    Eps_inf = value;
    return;
  }
  int pair = 0, decimals = 0;
  const char* suffix = nullptr;
  if (n < 1) return;
  // The field belongs to this (non-const) term.
  if (const float* f = fit_field(n, pair, suffix, decimals)) *const_cast<float*>(f) = value;
}

// eps(nu) = Eps_inf prod (LO^2 - nu^2 - i g_LO nu) / (TO^2 - nu^2 - i g_TO nu) over the
// named pairs, factor after factor in single-precision complex arithmetic
// (multiply by the LO factor, then divide by the TO factor).
void gervais_osc::calc(float wavenumber, float& real_part, float& imag_part) {
  const double nu = wavenumber;
  float r = Eps_inf;
  float m = 0.0f;
  for (int i = 0; i < pairs; ++i) {
    if (!take_this[i]) continue;
    float pr, pm;
    c_mult(r, m, static_cast<float>(double(omega_lo[i]) * omega_lo[i] - nu * nu),
           static_cast<float>(-double(omega_lo_tau[i]) * nu), pr, pm);
    c_div(pr, pm, static_cast<float>(double(omega_to[i]) * omega_to[i] - nu * nu),
          static_cast<float>(-double(omega_to_tau[i]) * nu), r, m);
  }
  real_part = r;
  imag_part = m;
}

void gervais_osc::make_display() {
  int named = 0;
  for (bool t : take_this) named += t ? 1 : 0;
  display = "Gervais: " + std::to_string(named) + " pairs, eps_inf=" + single_to_string(Eps_inf, 8, 3);
}

bool gervais_osc::describe_dialog(term_dialog& d) {
  d.form = "Tgervais_dialog";
  d.caption = name;
  for (std::size_t i = 0; i < pairs; ++i) {
    for (const gervais_column& c : gervais_columns) d.add_number(c.caption, (this->*c.values)[i], c.decimals, 8);
    d.add_text("Name", osc_name[i]);
  }
  d.add_number("Dielectric background:", Eps_inf, 1, 8);
  return true;
}

void gervais_osc::store_config(object_stream& s) {
  susceptibility::store_config(s);
  s.write_f32(Eps_inf);
  for (const gervais_column& c : gervais_columns)
    for (float v : this->*c.values) s.write_f32(v);
  for (const std::string& n : osc_name) save_string_to_stream(n, s);
}

void gervais_osc::load_config(object_stream& s) {
  susceptibility::load_config(s);
  Eps_inf = s.read_f32();
  for (const gervais_column& c : gervais_columns)
    for (float& v : this->*c.values) v = s.read_f32();
  for (std::string& n : osc_name) load_string_from_stream(n, s);
  update_take_this();
}
