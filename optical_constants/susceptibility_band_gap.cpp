#include "optical_constants/susceptibility_band_gap.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "core/object_stream.h"
#include "core/text_routines.h"
#include "optical_constants/term_grid_loops.h"

float ojl_model_minimum_gamma = 150.0f;

void ojl_model_set_default_values() { ojl_model_minimum_gamma = 150.0f; }

// ---------------------------------------------------------------------------
// OJL auxiliary functions

namespace ojl_functions {

// erfc(z) = t exp(-z^2 + P(t)), t = 1/(1 + |z|/2), for z >= 0.
double chebyshev_exponent(double t) {
  return -1.26551223 +
         t * (1.00002368 +
              t * (0.37409196 +
                   t * (0.09678418 +
                        t * (-0.18628806 +
                             t * (0.27886807 +
                                  t * (-1.13520398 + t * (1.48851587 + t * (-0.82215223 + t * 0.17087277))))))));
}

double erfc(double z) {
  const double t = 1.0 / (1.0 + std::fabs(z) / 2.0);
  const double e = t * std::exp(-z * z + chebyshev_exponent(t));
  return z >= 0.0 ? e : 2.0 - e;
}

double y(double x) {
  const double r = std::sqrt(x);
  return r * std::exp(-x) + std::sqrt(std::numbers::pi) / 2.0 * erfc(r);
}

// e^x y(x) = sqrt(x) + (sqrt(pi)/2) t exp(P(t)), since e^x erfc(sqrt x) = t exp(P(t)).
double exp_times_y(double x) {
  const double r = std::sqrt(x);
  const double t = 1.0 / (1.0 + r / 2.0);
  return r + std::sqrt(std::numbers::pi) / 2.0 * t * std::exp(chebyshev_exponent(t));
}

// R(u) = -(1/4)(1 - 2u) sqrt(u - u^2) - (1/8) arctan((1 - 2u)/sqrt(1 - (1 - 2u)^2)),
// with arctan(w/sqrt(1 - w^2)) = arcsin(w) (also at u = 0 and u = 1).
double root_integral(double u) {
  const double w = 1.0 - 2.0 * u;
  return -0.25 * w * std::sqrt(std::max(u - u * u, 0.0)) - 0.125 * std::asin(std::clamp(w, -1.0, 1.0));
}

double t(double a, double b) { return root_integral(1.0 - b) - root_integral(a); }

}  // namespace ojl_functions

// ---------------------------------------------------------------------------
// ojl

ojl::ojl() {
  type_spec = "OJL interband transition";
  name.clear();
  color_in_list = 0x00E68C8C;
  kkr_necessary = true;
  update_constants();
}

void ojl::update_constants() {
  if (gamma_v < ojl_model_minimum_gamma) gamma_v = ojl_model_minimum_gamma;
  if (gamma_c < ojl_model_minimum_gamma) gamma_c = ojl_model_minimum_gamma;
  if (decay_const < 1.0f) decay_const = 1.0f;
  gc_div_gv = gamma_c / gamma_v;
  y_const_v_c = static_cast<float>(ojl_functions::y(0.5 * double(gamma_v) / gamma_c));
  y_const_c_v = static_cast<float>(ojl_functions::y(0.5 * double(gamma_c) / gamma_v));
}

void ojl::parameter_changed() {
  gamma_c = gc_div_gv * gamma_v;
  update_constants();
}

// Im chi(nu) = (m/1e6) J(nu) / ((nu/1e4)^2 + 10), Re chi = 0, with J the joint
// density of states of parabolic valence and conduction bands with exponential
// tails (widths gamma_v, gamma_c), gap E0, x = nu - E0, T = E0 + (gamma_v + gamma_c)/2:
//  below T (tail transitions), equal tails:
//   J = e^(x/gc) gc^2/sqrt(e/2) y(gv/2gc) + e^(x/gv) (gv/2e) (gv - x)
//  unequal tails:
//   J = e^(x/gc) gc^2/sqrt(2e) y(gv/2gc) + e^(x/gv) gv^2/sqrt(2e) y(gc/2gv)
//       + sqrt(gv gc) (0.5/sqrt e) gc gv/(gv - gc) (e^((x - gc/2)/gv) - e^((x - gv/2)/gc))
//  from T on (band transitions), damped by the decay width lambda:
//   J = [e^(x/gc) gc^2/sqrt(e/2) y(x/gc - 1/2) + x^2 t(gc/2x, gv/2x)] e^(-((x - gc/2 - gv/2)/lambda)^2)   (equal)
//   J = [e^(x/gc) gc^2/sqrt(2e) y(x/gc - 1/2) + x^2 t(gc/2x, gv/2x)
//        + e^(x/gv) gv^2/sqrt(2e) y(x/gv - 1/2)] e^(-(x/lambda)^2)                                   (unequal)
// Tails count as equal when |r - 1| < 1e-4. e^u y(u - 1/2) is formed as
// sqrt(e) (e^v y(v)) with v = u - 1/2, so large x cannot overflow, and
// e^v y(v) = sqrt(v) + (sqrt(pi)/2) s e^P(s), s = 1/(1 + sqrt(v)/2), P the
// exponent of the erfc approximation.
// Per point with the parameters' constants taken once (gamma_c := r gamma_v
// first); where the tails are exactly equal, e^(x/gv) is e^(x/gc).
// A point is computed in two stages: the arguments of its exponentials
// (`slots` of them, unused ones 0), then J from their values. calc runs both
// on one point, the grid loop runs the first on every point, every
// exponential at once (term_exp_on_grid), the tail formula at once
// (ojl_tail_on_grid, kept below the band edge) and then the band formula
// point by point: the same operations, so the same bits.
namespace {
struct ojl_point {
  ojl_tail tail;  // the constants below the band edge
  double lambda, T;

  std::size_t slots() const { return tail.slots(); }

  // s = 1/(1 + sqrt(v)/2) of e^v y(v).
  static double erfc_s(double v) { return 1.0 / (1.0 + std::sqrt(v) / 2.0); }
  // e^v y(v) from s and e^P(s).
  static double exp_times_y(double v, double s, double exp_p) {
    return std::sqrt(v) + std::sqrt(std::numbers::pi) / 2.0 * s * exp_p;
  }

  void exp_arguments(double nu, double* a) const {
    const double e0 = tail.e0, gv = tail.gv, gc = tail.gc;
    const double x = nu - e0;
    if (tail.equal) {
      if (nu < T) {
        a[0] = x / gc;
        a[1] = tail.same ? 0.0 : x / gv;
      } else {
        const double d = (x - gc / 2.0 - gv / 2.0) / lambda;
        a[0] = ojl_functions::chebyshev_exponent(erfc_s(x / gc - 0.5));
        a[1] = -d * d;
      }
    } else if (nu < T) {
      a[0] = x / gc;
      a[1] = (x - gc / 2.0) / gv;
      a[2] = (x - gv / 2.0) / gc;
      a[3] = x / gv;
    } else {
      const double d = x / lambda;
      a[0] = ojl_functions::chebyshev_exponent(erfc_s(x / gc - 0.5));
      a[1] = ojl_functions::chebyshev_exponent(erfc_s(x / gv - 0.5));
      a[2] = -d * d;
      a[3] = 0.0;
    }
  }

  // From T on; ex: term_exp of the arguments.
  float band_value(double nu, const double* ex) const {
    const double e = std::numbers::e;
    const double sqrt_e = std::sqrt(e);
    const double e0 = tail.e0, gv = tail.gv, gc = tail.gc;
    const double x = nu - e0;
    double J;
    if (tail.equal) {
      const double v = x / gc - 0.5;
      J = (sqrt_e * exp_times_y(v, erfc_s(v), ex[0]) * gc * gc / std::sqrt(e / 2.0) +
           x * x * ojl_functions::t(0.5 * gc / x, 0.5 * gv / x)) *
          ex[1];
    } else {
      const double s2e = std::sqrt(2.0 * e);
      const double vc = x / gc - 0.5, vv = x / gv - 0.5;
      J = (sqrt_e * exp_times_y(vc, erfc_s(vc), ex[0]) * gc * gc / s2e +
           x * x * ojl_functions::t(0.5 * gc / x, 0.5 * gv / x) +
           sqrt_e * exp_times_y(vv, erfc_s(vv), ex[1]) * gv * gv / s2e) *
          ex[2];
    }
    return ojl_tail::im_chi(tail.strength, J, nu);
  }

  float value(double nu, const double* ex) const { return nu < T ? tail.value(nu, ex) : band_value(nu, ex); }
};

ojl_point point_of(const ojl& t) {
  const double e = std::numbers::e;
  ojl_point p;
  ojl_tail& c = p.tail;
  c.e0 = t.e0;
  c.gv = t.gamma_v;
  c.gc = t.gamma_c;
  p.lambda = t.decay_const;
  p.T = c.gc / 2.0 + c.e0 + c.gv / 2.0;
  c.strength = double(t.m) / 1e6;
  c.y_v_c = t.y_const_v_c;
  c.y_c_v = t.y_const_c_v;
  c.tail_v = 0.5 * c.gv / e;
  c.tail_mix = std::sqrt(c.gv * c.gc) * (0.5 / std::sqrt(e)) * c.gc * c.gv / (c.gv - c.gc);
  c.equal = std::fabs(double(t.gc_div_gv) - 1.0) < 1e-4;
  c.same = c.gc == c.gv;
  return p;
}
}  // namespace

void ojl::calc(float wavenumber, float& real_part, float& imag_part) {
  gamma_c = gamma_v * gc_div_gv;
  const ojl_point p = point_of(*this);
  double ex[4];
  p.exp_arguments(wavenumber, ex);
  for (std::size_t s = 0; s < p.slots(); ++s) ex[s] = term_exp(ex[s]);
  real_part = 0.0f;
  imag_part = p.value(wavenumber, ex);
}

void ojl::add_on_grid(std::span<const float> nu, std::span<float> re, std::span<float> im) {
  gamma_c = gamma_v * gc_div_gv;
  const ojl_point p = point_of(*this);
  const std::size_t n = nu.size(), slots = p.slots();
  // scratch, every element written before it is read
  const auto ex = std::make_unique_for_overwrite<double[]>(n * slots);
  const auto tail = std::make_unique_for_overwrite<float[]>(n);
  for (std::size_t i = 0; i < n; ++i) p.exp_arguments(nu[i], &ex[i * slots]);
  term_exp_on_grid(ex.get(), ex.get(), n * slots);
  ojl_tail_on_grid(p.tail, nu.data(), ex.get(), tail.get(), n);
  for (std::size_t i = 0; i < n; ++i) {
    re[i] += 0.0f;  // Re chi = 0
    im[i] += nu[i] < p.T ? tail[i] : p.band_value(nu[i], &ex[i * slots]);
  }
}

void ojl::make_display() {
  display = "OJL: E0=" + single_to_string(e0, 8, 1) + " gamma=" + single_to_string(gamma_v, 8, 1);
}

// The ratio is fitted and edited but not stored; the stream holds gamma_c in
// its place, from which loading derives the ratio.
constexpr term_field ojl_fields[] = {
    // field, unit, grid label, width, decimals, fit suffix, fit decimals, dialog caption, decimals
    {&ojl::m, "1e-6 cm^2", "Mass", 8, 3, ": Mass", 4, "Mass", 3},
    {&ojl::e0, "1/cm", "E0", 8, 1, ": E0", 4, "Gap energy", 1},
    {&ojl::gamma_v, "1/cm", "gamma_v", 8, 3, ": gamma_v", 4, "Gamma valence band", 3},
    term_field{&ojl::gc_div_gv, "1", "Ratio", 8, 3, ": Ratio gamma_c/gamma_v", 4, "Ratio", 3}.not_stored(),
    term_field::stored_only(&ojl::gamma_c, "1/cm"),
    {&ojl::decay_const, "1/cm", "Decay", 8, 1, ": Decay", 4, "Decay", 1},
    term_field::name_row("Name"),
};

std::span<const term_field> ojl::fields() const { return ojl_fields; }

bool ojl::describe_dialog(term_dialog& d) { return table_dialog(d, "Tojl_dialog", "OJL model"); }

void ojl::load_config(object_stream& s) {
  numeric_susceptibility::load_config(s);
  update_constants();
}

// ---------------------------------------------------------------------------
// ojl2

ojl2::ojl2() {
  type_spec = "OJL2 interband transition";
  color_in_list = 0x00E68C8C;
}

void ojl2::update_constants() {
  gamma_c = gamma_v;
  ojl::update_constants();
}

void ojl2::make_display() {
  display = "OJL2: E0=" + single_to_string(e0, 8, 1) + " gamma=" + single_to_string(gamma_v, 8, 1);
}

// OJL's stream with one tail width for both bands.
constexpr term_field ojl2_fields[] = {
    // field, unit, grid label, width, decimals, fit suffix, fit decimals, dialog caption, decimals
    {&ojl2::m, "1e-6 cm^2", "Strength", 8, 3, ": Strength", 4, "Strength", 3},
    {&ojl2::e0, "1/cm", "Gap energy", 8, 1, ": Gap energy", 4, "Gap energy", 1},
    {&ojl2::gamma_v, "1/cm", "Gamma", 8, 3, ": Gamma", 4, "Gamma", 3},
    term_field::stored_only(&ojl2::gamma_c, "1/cm"),
    {&ojl2::decay_const, "1/cm", "Decay", 8, 1, ": Decay", 4, "Decay", 1},
    term_field::name_row("Name"),
};

std::span<const term_field> ojl2::fields() const { return ojl2_fields; }

bool ojl2::describe_dialog(term_dialog& d) { return table_dialog(d, "Tojl2_dialog", "OJL2 parameters"); }

// ---------------------------------------------------------------------------
// tauc_lorentz

tauc_lorentz::tauc_lorentz() {
  type_spec = "Tauc-Lorentz model";
  name.clear();
  color_in_list = 0x00FFB4B4;
  kkr_necessary = true;
}

// The formula and its grid loop: tauc_lorentz_point (term_grid_loops.h), with
// the parameters' part of the numerator, A^2 E0 C, taken in the same order of
// products once.
namespace {
tauc_lorentz_point point_of(const tauc_lorentz& t) {
  return {t.gap, double(t.omega_0) * t.omega_0, t.omega_tau, double(t.strength) * t.strength * t.omega_0 * t.omega_tau};
}
}  // namespace

void tauc_lorentz::calc(float wavenumber, float& real_part, float& imag_part) {
  real_part = 0.0f;
  imag_part = point_of(*this).im_chi(wavenumber);
}

void tauc_lorentz::add_on_grid(std::span<const float> nu, std::span<float> re, std::span<float> im) {
  add_tauc_lorentz_on_grid(point_of(*this), nu.data(), re.data(), im.data(), nu.size());
}

void tauc_lorentz::make_display() {
  display = "Tauc-Lorentz: E0=" + single_to_string(omega_0, 8, 1) + " Eg=" + single_to_string(gap, 8, 1);
}

constexpr term_field tauc_lorentz_fields[] = {
    // field, unit, grid label, width, decimals, fit suffix, fit decimals, dialog caption, decimals
    {&tauc_lorentz::omega_0, "1/cm", "Pos.", 8, 1, ": resonance frequency", 4, "Resonance frequency", 1},
    {&tauc_lorentz::strength, "(1/cm)^(1/2)", "Str.", 8, 2, ": strength", 4, "Strength", 2},
    {&tauc_lorentz::omega_tau, "1/cm", "Damp.", 8, 3, ": damping", 4, "Damping", 3},
    {&tauc_lorentz::gap, "1/cm", "Gap", 8, 1, ": gap", 4, "Gap", 3},
    term_field::name_row("Name"),
};

std::span<const term_field> tauc_lorentz::fields() const { return tauc_lorentz_fields; }

bool tauc_lorentz::describe_dialog(term_dialog& d) {
  return table_dialog(d, "Ttauc_lorentz_dialog", "Tauc-Lorentz model");
}

// ---------------------------------------------------------------------------
// campi

campi::campi() {
  type_spec = "Campi-Coriasso model";
  name.clear();
  color_in_list = 0x00FFC8C8;
  kkr_necessary = true;
}

// Im chi(nu) = omega_p^2 tau D^2 / (nu (tau^2 D^2 + (D^2 - omega_0^2)^2)) with
// D = nu - Eg above the gap, 0 at and below it; Re chi = 0.
namespace {
struct campi_point {
  double gap, w0_2, tau_2, wp2_tau;
  void operator()(double nu, float& real_part, float& imag_part) const {
    real_part = 0.0f;
    if (!(nu > gap)) {
      imag_part = 0.0f;
      return;
    }
    const double d = nu - gap;
    const double w = d * d - w0_2;
    const float D = static_cast<float>(tau_2 * d * d + w * w);
    imag_part = static_cast<float>(wp2_tau * d * d / nu / D);
  }
};

campi_point point_of(const campi& t) {
  return {t.gap, double(t.omega_0) * t.omega_0, double(t.omega_tau) * t.omega_tau,
          double(t.omega_p) * t.omega_p * t.omega_tau};
}
}  // namespace

void campi::calc(float wavenumber, float& real_part, float& imag_part) {
  point_of(*this)(wavenumber, real_part, imag_part);
}

void campi::add_on_grid(std::span<const float> nu, std::span<float> re, std::span<float> im) {
  add_points_on_grid(point_of(*this), nu, re, im);
}

void campi::make_display() {
  display = "Campi-Coriasso: w0=" + single_to_string(omega_0, 8, 1) + " Eg=" + single_to_string(gap, 8, 1);
}

constexpr term_field campi_fields[] = {
    // field, unit, grid label, width, decimals, fit suffix, fit decimals, dialog caption, decimals
    {&campi::omega_0, "1/cm", "Pos.", 8, 1, ": resonance frequency", 4, "Resonance frequency", 1},
    {&campi::omega_p, "1/cm", "Str.", 8, 1, ": oscillator strength", 4, "Oscillator strength", 1},
    {&campi::omega_tau, "1/cm", "Damp.", 8, 3, ": damping", 4, "Damping", 3},
    {&campi::gap, "1/cm", "Gap", 8, 1, ": gap", 4, "Gap", 3},
    term_field::name_row("Name"),
};

std::span<const term_field> campi::fields() const { return campi_fields; }

bool campi::describe_dialog(term_dialog& d) { return table_dialog(d, "Tcampi_dialog", "Campi-Coriasso model"); }
