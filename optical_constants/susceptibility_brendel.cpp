#include "optical_constants/susceptibility_brendel.h"

#include <cmath>
#include <numbers>

#include "core/complex_math.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"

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
void brendel_osc::calc(float wavenumber, float& real_part, float& imag_part) {
  const double nu = wavenumber;
  const double w0 = omega_to;
  const double g = omega_tau;
  const double sg = sigma;
  // The root with Im s >= 0, by the cancellation-free algebraic formulas
  // (the same root as the polar form, without its Single-rounded phase).
  const Tcomplex s = c__imag_sqrt({nu * nu, -g * nu});

  Tcomplex S{0.0, 0.0};
  for (const brendel_pole& p : brendel_poles) {
    const double zr = w0 + sg * p.a;
    const double zi = sg * p.b;
    const Tcomplex denominator{zr * zr - zi * zi - nu * nu, 2.0 * zr * zi + g * nu};
    S = c__add(S, pole_div(p.c, denominator));
  }
  S = {static_cast<float>(S.r), static_cast<float>(S.i)};

  const Tcomplex s_minus_w0{s.r - w0, s.i};
  const auto u = [&](double d) { return c__mult(c(1.0 / (d * sg)), s_minus_w0); };
  const Tcomplex u1 = u(0.361855);
  const Tcomplex u2 = u(0.937864);
  const Tcomplex u3 = u(2.06507);
  const Tcomplex u1_2 = c__mult(u1, u1);
  const Tcomplex u2_2 = c__mult(u2, u2);
  const Tcomplex u3_2 = c__mult(u3, u3);
  const Tcomplex u2_4 = c__mult(u2_2, u2_2);
  const Tcomplex u3_6 = c__mult(c__mult(u3_2, u3_2), u3_2);
  Tcomplex sum = real_over(0.1243, c__add(one(), u1_2));
  sum = c__add(sum, real_over(0.4953, c__add(one(), u2_4)));
  sum = c__add(sum, real_over(0.3856, c__add(one(), u3_6)));
  const Tcomplex Q = c__div(c__mult(c(0.0, 1.0 / (sg * std::numbers::sqrt2)), sum), s);

  const float r = static_cast<float>(S.r + Q.r);
  const float m = static_cast<float>(-(S.i + Q.i));
  const float f = static_cast<float>(std::sqrt(std::numbers::pi) * double(omega_p) * omega_p);
  real_part = f * r;
  imag_part = f * m;
}

void brendel_osc::make_display() {
  display = "Brendel at " + single_to_string(omega_to, 8, 1) + " width " + single_to_string(sigma, 8, 2);
}

void brendel_osc::set_default_name() { name = single_to_string(omega_to, 8, 0); }

float brendel_osc::distance_to_wavenumber(float the_wavenumber) {
  return static_cast<float>(std::fabs(double(the_wavenumber) - omega_to));
}

term_parameter brendel_osc::parameter(int k) const {
  switch (k) {
    case 1: return {&omega_to, "Pos.", 8, 1, ": resonance frequency", 4};
    case 2: return {&omega_p, "Str.", 8, 1, ": oscillator strength", 4};
    case 3: return {&omega_tau, "Damp.", 8, 3, ": damping", 4};
    default: return {&sigma, "Width", 8, 3, ": distribution width", 4};
  }
}

bool brendel_osc::describe_dialog(term_dialog& d) {
  d.form = "Tbrendel_dialog";
  d.caption = "Brendel oscillator";
  d.add_number("Resonance frequency", omega_to, 1);
  d.add_number("Oscillator strength", omega_p, 1);
  d.add_number("Damping", omega_tau, 3);
  d.add_number("Distribution width", sigma, 3);
  d.add_text("Name", name, susceptibility_name_capacity);
  return true;
}

void brendel_osc::store_config(object_stream& s) {
  susceptibility::store_config(s);
  s.write_f32(omega_to);
  s.write_f32(omega_p);
  s.write_f32(omega_tau);
  s.write_f32(sigma);
}

void brendel_osc::load_config(object_stream& s) {
  susceptibility::load_config(s);
  omega_to = s.read_f32();
  omega_p = s.read_f32();
  omega_tau = s.read_f32();
  sigma = s.read_f32();
}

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
void kim_osc::calc(float wavenumber, float& real_part, float& imag_part) {
  const double nu = wavenumber;
  const double g = omega_tau;
  const double q = (nu - omega_to) / g;
  const float damping = static_cast<float>(g * std::exp(-q * q / (1.0 + double(sigma) * sigma)));
  single_complex_div(static_cast<float>(double(omega_p) * omega_p), 0.0f,
                     static_cast<float>(double(omega_to) * omega_to - nu * nu), static_cast<float>(-nu * damping),
                     real_part, imag_part);
}

term_parameter kim_osc::parameter(int k) const {
  if (k == 4) return {&sigma, "GL-switch", 8, 3, ": Gauss-Lorentz-switch", 4};
  return brendel_osc::parameter(k);
}

bool kim_osc::describe_dialog(term_dialog& d) {
  d.form = "Tkim_dialog";
  d.caption = "Kim oscillator";
  d.add_number("Resonance frequency", omega_to, 1);
  d.add_number("Oscillator strength", omega_p, 1);
  d.add_number("Damping", omega_tau, 3);
  d.add_number("Gauss-Lorentz-switch", sigma, 3);
  d.add_text("Name", name, susceptibility_name_capacity);
  return true;
}

// ---------------------------------------------------------------------------
// gervais_osc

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
    if (take_this[i]) n += 4;
  return n;
}

const float* gervais_osc::fit_field(int n, int& pair, const char*& suffix, int& decimals) const {
  int k = n - 2;  // 0-based among the pair parameters
  for (int i = 0; i < pairs; ++i) {
    if (!take_this[i]) continue;
    if (k < 4) {
      pair = i;
      switch (k) {
        case 0: suffix = ": TO"; decimals = 1; return &omega_to[i];
        case 1: suffix = ": TO damping"; decimals = 4; return &omega_to_tau[i];
        case 2: suffix = ": LO"; decimals = 1; return &omega_lo[i];
        default: suffix = ": LO damping"; decimals = 4; return &omega_lo_tau[i];
      }
    }
    k -= 4;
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
    single_complex_div(pr, pm, static_cast<float>(double(omega_to[i]) * omega_to[i] - nu * nu),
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
  for (int i = 0; i < pairs; ++i) {
    d.add_number("TO", omega_to[i], 1, 8);
    d.add_number("damping TO", omega_to_tau[i], 4, 8);
    d.add_number("LO", omega_lo[i], 1, 8);
    d.add_number("damping LO", omega_lo_tau[i], 4, 8);
    d.add_text("Name", osc_name[i]);
  }
  d.add_number("Dielectric background:", Eps_inf, 1, 8);
  return true;
}

void gervais_osc::store_config(object_stream& s) {
  susceptibility::store_config(s);
  s.write_f32(Eps_inf);
  for (float v : omega_to) s.write_f32(v);
  for (float v : omega_to_tau) s.write_f32(v);
  for (float v : omega_lo) s.write_f32(v);
  for (float v : omega_lo_tau) s.write_f32(v);
  for (const std::string& n : osc_name) save_string_to_stream(n, s);
}

void gervais_osc::load_config(object_stream& s) {
  susceptibility::load_config(s);
  Eps_inf = s.read_f32();
  for (float& v : omega_to) v = s.read_f32();
  for (float& v : omega_to_tau) v = s.read_f32();
  for (float& v : omega_lo) v = s.read_f32();
  for (float& v : omega_lo_tau) v = s.read_f32();
  for (std::string& n : osc_name) load_string_from_stream(n, s);
  update_take_this();
}
