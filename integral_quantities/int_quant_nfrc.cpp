// NFRC / ISO 15099 U-factor and SHGC, and the ISO 52022-3 g_tot and pane
// temperatures, built on the glazing model of int_quant_thermal.cpp.
#include <algorithm>
#include <cmath>

#include "core/asked_numbers.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/physical_constants.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "integral_quantities/color.h"
#include "integral_quantities/int_quant_thermal.h"

namespace {

constexpr double pi = 3.14159265358979323846;
double sin_deg(double a) { return std::sin(a * pi / 180.0); }
double cos_deg(double a) { return std::cos(a * pi / 180.0); }
// x^p as exp(p ln x); 0 for x = 0 (the limit for p > 0), undefined below 0.
double power(double x, double p) {
  if (x == 0.0) return 0.0;
  return std::exp(p * std::log(x));
}
double positive_part(double x) { return (x + std::fabs(x)) / 2.0; }
double fourth(double t) { return (t * t) * (t * t); }

// The solar spectrum of the ISO 15099 absorption: ASTM E891-87 points 1..106.
constexpr int astm_first = 1, astm_last = 106;
constexpr double astm_integral = 756.8905;

std::string time_stamp() { return make_time_string(); }

}  // namespace

// ===========================================================================
// NFRC / ISO 15099
// ===========================================================================

nfrc_ufactor::nfrc_ufactor(const char* type_name, float ti_value, float ta_value, float solar, float generation)
    : u(type_name) {
  ti = ti_value;
  ta = ta_value;
  solar_power = solar;
  required_object_generation = generation;
  // Winter conditions (the exterior colder than the room) come with wind
  // and a sky at the exterior temperature.
  windspeed = ta_value < ti_value ? 5.5f : 2.75f;
  theta_sky = ta_value;
  if (solar > 0.0f) the_unit.clear();
}

nfrc_ufactor_summer::nfrc_ufactor_summer() : nfrc_ufactor("NFRC U-value (summer)", 297.15f, 305.15f, 0.0f, 3.89f) {}

nfrc_shgc::nfrc_shgc(const char* type_name, float ti_value, float ta_value, float solar, float generation)
    : nfrc_ufactor(type_name, ti_value, ta_value, solar, generation) {}

nfrc_shgc_winter::nfrc_shgc_winter() : nfrc_shgc("NFRC SHGC (winter)", 294.15f, 255.15f, 783.0f, 3.89f) {}

float nfrc_ufactor::air_density(float T) const { return static_cast<float>(2935385.25 / T / 8.3144621 / 1000.0); }
float nfrc_ufactor::air_specific_heat_capacity(float T) const { return 1002.737f + 0.012324f * T; }
float nfrc_ufactor::air_thermal_conductivity(float T) const { return 0.002873f + 7.76e-5f * T; }
float nfrc_ufactor::air_dynamic_viscosity(float T) const { return 3.723e-6f + 4.94e-8f * T; }

void nfrc_ufactor::compute_hc_out() { hc_out = 4.0f + 4.0f * windspeed; }

void nfrc_ufactor::compute_hc_in() {
  // Room-side film of a 1 m high glazing, air at Tf = Tr + (Ts - Tr)/4:
  //   Ra = 9.81 rho^2 cp |Ts - Tr| / (Tf mu lambda);
  //   theta = tilt (Tr > Ts) or 180 - tilt, limited to 0.01 .. 179.99;
  //   Nu = 0.13 Ra^(1/3) below 15 degrees; 15 .. 90: Ra_cv = 2.5e5 (e^(0.72 theta)/sin theta)^(1/5),
  //   Nu = 0.56 (Ra sin theta)^(1/4) up to Ra_cv, else 0.13 (Ra^(1/3) - Ra_cv^(1/3)) + 0.56 (Ra_cv sin theta)^(1/4);
  //   90 .. 179: 0.56 (Ra sin theta)^(1/4); above 179: 0.58 Ra^(1/5);  hc_in = Nu lambda(Tf).
  const int n = 2 * gas_count + 2;
  const double ts = thetas(n), tr = theta_room;
  const float tf = static_cast<float>(tr + 0.25 * (ts - tr));
  const double rho = air_density(tf), cp = air_specific_heat_capacity(tf), mu = air_dynamic_viscosity(tf),
               lambda = air_thermal_conductivity(tf);
  const double ra = 9.81 * rho * rho * cp * std::fabs(ts - tr) / (tf * mu * lambda);
  rah = static_cast<float>(ra);
  double theta = tr > ts ? tilt_angle : 180.0 - tilt_angle;
  theta = std::clamp(theta, 0.01, 179.99);
  double nu = 0.0;
  if (theta < 15.0) {
    nu = 0.13 * power(ra, 1.0 / 3.0);
  } else if (theta <= 90.0) {
    const double ra_cv = static_cast<float>(2.5e5 * power(std::exp(0.72 * theta) / sin_deg(theta), 0.2));
    if (ra <= ra_cv)
      nu = 0.56 * power(ra * sin_deg(theta), 0.25);
    else
      nu = 0.13 * (power(ra, 1.0 / 3.0) - power(ra_cv, 1.0 / 3.0)) + 0.56 * power(ra_cv * sin_deg(theta), 0.25);
  } else if (theta <= 179.0) {
    nu = 0.56 * power(ra * sin_deg(theta), 0.25);
  } else {
    nu = 0.58 * power(ra, 0.2);
  }
  hc_in = static_cast<float>(nu * lambda);
}

double nfrc_ufactor::gap_nusselt(double ra, double theta, double l) {
  // ISO 15099 gap correlations (height 1 m, aspect ratio 1/L). Ra = 0 (no
  // temperature difference) is pure conduction, Nu = 1, the limit of every
  // branch.
  if (ra <= 0.0) return 1.0;
  auto nu90 = [&] {
    double nu1;
    if (ra <= 1e4)
      nu1 = 1.0 + 1.7596678e-10 * power(ra, 2.2984755);
    else if (ra <= 5e4)
      nu1 = 0.028154 * power(ra, 0.4134);
    else
      nu1 = 0.0673838 * power(ra, 1.0 / 3.0);
    const double nu2 = 0.242 * power(ra * l, 0.272);
    return std::max(nu1, nu2);
  };
  auto nu60 = [&] {
    const double g = 0.5 / power(1.0 + power(ra / 3160.0, 20.6), 0.1);
    const double nu1 = power(1.0 + power(0.0936 * power(ra, 0.314) / (1.0 + g), 7.0), 1.0 / 7.0);
    const double nu2 = 0.108375 * power(ra, 0.283);
    return std::max(nu1, nu2);
  };
  if (theta < 60.0) {
    const double rc = ra * cos_deg(theta);
    return 1.0 + 1.44 * positive_part(1.0 - 1708.0 / rc) * (1.0 - 1708.0 * power(sin_deg(1.8 * theta), 1.6) / rc) +
           positive_part(power(rc / 5830.0, 1.0 / 3.0) - 1.0);
  }
  if (theta == 60.0) return nu60();
  if (theta == 90.0) return nu90();
  if (theta < 90.0) {
    const double a = nu60(), b = nu90();
    return a + (b - a) * (theta - 60.0) / 30.0;
  }
  return 1.0 + (nu90() - 1.0) * sin_deg(theta);
}

void nfrc_ufactor::compute_hc_gaps_iso15099() {
  // Per gap, gas properties at Tm = (T_2k + T_2k+1)/2; theta = 180 - tilt
  // when the exterior-side face is warmer, else tilt (0.1 .. 179.9);
  // Ra = rho^2 L^3 9.81 cp |dT| / (Tm lambda mu);  hc_gap = Nu lambda / L.
  for (int k = 1; k <= gas_count; ++k) {
    const double t_ext = thetas(2 * k), t_int = thetas(2 * k + 1);
    const float tm = static_cast<float>((t_ext + t_int) / 2.0);
    double theta = t_ext > t_int ? 180.0 - tilt_angle : tilt_angle;
    theta = std::clamp(theta, 0.1, 179.9);
    const iq_layer_stack::gas_state gs = stack_->gas_properties(gas_index[static_cast<std::size_t>(k)], false, tm);
    const float l = static_cast<float>(omega(k));
    const float ra = gs.density * gs.density * l * l * l * 9.81f * gs.specific_heat_capacity *
                     static_cast<float>(std::fabs(t_int - t_ext)) / (tm * gs.thermal_conductivity * gs.dynamic_viscosity);
    hc_gap(k) = gap_nusselt(ra, theta, l) * gs.thermal_conductivity / l;
  }
}

void nfrc_ufactor::compute_convective_film_coefficients() {
  compute_hc_in();
  compute_hc_out();
  compute_hc_gaps_iso15099();
}

void nfrc_ufactor::solar_absorption() {
  // Trapezoid over the ASTM E891-87 points 1..106 (lambda in um):
  //   solar_t = 1/2 sum (T_(j-1) E_(j-1) + T_j E_j)(lambda_j - lambda_(j-1)) / 756.8905,
  //   absorbed_fraction_p = the same with the absorbed fraction of group p;
  // absorbed fractions from the flows F_k through the gaps as in EN 410.
  // The optics do not depend on the temperatures: one grid call per solution.
  const color_factors& cf = ensure_color_factors();
  const int n = gas_count;
  stack_->prepare_layer_list_new();
  absorbed_fraction.clear();
  std::array<double, max_gaps + 2> prev_a{}, a{};
  double prev_t = 0.0, sum_t = 0.0;
  std::array<double, max_gaps + 2> sum_a{};
  const solar_optics optics =
      solar_optics_of(*stack_, {cf.ASTM_E891_87_wavenumber.data() + astm_first,
                                static_cast<std::size_t>(std::max(astm_last - astm_first + 1, 0))});
  for (int j = astm_first; j <= astm_last; ++j) {
    const double e = cf.ASTM_E891_87[static_cast<std::size_t>(j)];
    const std::size_t point = static_cast<std::size_t>(j - astm_first);
    const float t = optics.t[point];
    optics.add_pane_absorption(point, n, [&](int p, double f) { a[static_cast<std::size_t>(p)] = f * e; });
    const double te = t * e;
    if (j > astm_first) {
      const double dl = static_cast<double>(cf.ASTM_E891_87_wavelength[static_cast<std::size_t>(j)]) -
                        cf.ASTM_E891_87_wavelength[static_cast<std::size_t>(j - 1)];
      sum_t += (prev_t + te) * dl;
      for (int p = 1; p <= n + 1; ++p) sum_a[static_cast<std::size_t>(p)] += (prev_a[static_cast<std::size_t>(p)] + a[static_cast<std::size_t>(p)]) * dl;
    }
    prev_t = te;
    std::copy_n(a.begin() + 1, n + 1, prev_a.begin() + 1);
  }
  solar_t = static_cast<float>(0.5 * sum_t / astm_integral);
  for (int p = 1; p <= n + 1; ++p) absorbed_fraction(p) = 0.5 * sum_a[static_cast<std::size_t>(p)] / astm_integral;
}

bool nfrc_ufactor::prepare_glazing() {
  iq_layer_stack* stack = prepared_stack();
  if (!stack || !has_stack_layers(*stack)) return false;
  stack_ = stack;
  if (!walk_stack(*stack, false)) return false;
  if (gas_count > 49) {
    fail("more than 49 gas gaps - the glazing is not computed.");
    return false;
  }
  for (int p = 1; p <= gas_count + 1; ++p) w(p) = d_u[static_cast<std::size_t>(p)];
  for (int k = 1; k <= gas_count; ++k) omega(k) = s_u[static_cast<std::size_t>(k)];
  for (int k = 1; k <= gas_count; ++k) {
    const iq_layer_stack::gas_state gs = stack->gas_properties(gas_index[static_cast<std::size_t>(k)], false, 283.0f);
    if (!(gs.density > 0.0f && gs.dynamic_viscosity > 0.0f && gs.thermal_conductivity > 0.0f &&
          gs.specific_heat_capacity > 0.0f && omega(k) > 0.0)) {
      fail("gap " + std::to_string(k) + " has no ISO 15099 gas data (a mixture of air, argon, krypton or xenon "
           "is needed).");
      return false;
    }
  }
  compute_emissivities(*stack);
  return true;
}

void nfrc_ufactor::set_surface_temperatures() {
  // A face lies half its own pane's conduction resistance (d/2 with the
  // glass conductivity 1 W/(m K)) from the pane's centre, where the pane's
  // absorbed power enters. With q the heat flowing through a film or gap
  // away from pane p (W/m^2):  T_face = theta_p - q w_p/2.
  //   exterior face:  q = (theta_1 - theta_amb)/r0;
  //   room face:      q = (theta_(N+1) - theta_room)/r_(N+1);
  //   gap k:          q = (theta_k - theta_(k+1))/r_k (r_k = w_k/2 + rh_k + w_(k+1)/2),
  //                   T_2k = theta_k - q w_k/2,  T_2k+1 = theta_(k+1) + q w_(k+1)/2.
  const int panes = gas_count + 1, n = 2 * gas_count + 2;
  thetas(1) = theta(1) - (theta(1) - theta_amb) / r0 * 0.5 * w(1);
  thetas(n) = theta(panes) - (theta(panes) - theta_room) / r(panes) * 0.5 * w(panes);
  for (int k = 1; k <= gas_count; ++k) {
    const double q = (theta(k) - theta(k + 1)) / r(k);
    thetas(2 * k) = theta(k) - q * 0.5 * w(k);
    thetas(2 * k + 1) = theta(k + 1) + q * 0.5 * w(k + 1);
  }
}

bool nfrc_ufactor::invert_radiosity_matrix() {
  // J_i - (1 - eps_i) J_facing = eps_i sigma T_i^4 + (outer faces) their
  // share of sky or room: M depends on the emissivities only.
  const int n = 2 * gas_count + 2;
  m.clear(n);
  for (int i = 1; i <= n; ++i) m(i, i) = 1.0;
  for (int i = 2; i <= n - 1; ++i) {
    const double reflect = static_cast<float>(1.0 - eps[static_cast<std::size_t>(i - 1)]);
    if (i % 2 == 1)
      m(i, i - 1) = -reflect;
    else
      m(i, i + 1) = -reflect;
  }
  double det = 0.0;
  invertiere(m, n, det);
  if (det == 0.0) {
    show_error_message("NFRC U factor: Error inverting flux matrix");
    fail("the radiosity matrix is singular (both faces of a gap with emissivity 0).");
    return false;
  }
  return true;
}

void nfrc_ufactor::update_coefficients() {
  // Radiosities J = M^-1 s of the 2N+2 surfaces from the face temperatures
  // (s_i = eps_i sigma T_i^4, the outer faces adding the reflected share of
  // sky or room), radiative
  // conductances (net exchange over the temperature difference), convective
  // coefficients and series resistances (film or gap plus half of each
  // pane), and the exterior environment temperature.
  const int n_gap = gas_count, n = 2 * n_gap + 2, panes = n_gap + 1;
  auto radiative = [](double dq, double dt) {
    return std::fabs(static_cast<float>(dt)) > 0.0001f ? dq / dt : 0.0;
  };
  for (int i = 1; i <= n; ++i)
    s(i) = static_cast<float>(static_cast<double>(eps[static_cast<std::size_t>(i - 1)]) * stefan_boltzmann * fourth(thetas(i)));
  qr_sky = static_cast<float>(emissivity_sky * stefan_boltzmann * fourth(theta_sky));
  qr_room = static_cast<float>(emissivity_room * stefan_boltzmann * fourth(theta_room));
  s(1) += (1.0 - eps[0]) * qr_sky;
  s(n) += (1.0 - eps[static_cast<std::size_t>(n - 1)]) * qr_room;
  matrix_mult(m, s, qr, n);
  hr_out = static_cast<float>(radiative(qr_sky - qr(1), theta_sky - thetas(1)));
  hr_in = static_cast<float>(radiative(qr_room - qr(n), theta_room - thetas(n)));
  for (int k = 1; k <= n_gap; ++k) hr_gap(k) = radiative(qr(2 * k) - qr(2 * k + 1), thetas(2 * k) - thetas(2 * k + 1));
  compute_convective_film_coefficients();
  rh0 = 1.0f / (hc_out + hr_out);
  rk0 = static_cast<float>(0.5 * w(1));
  r0 = rh0 + rk0;
  rh(panes) = 1.0 / (static_cast<double>(hc_in) + hr_in);
  rk(panes) = 0.5 * w(panes);
  r(panes) = rh(panes) + rk(panes);
  for (int k = 1; k <= n_gap; ++k) {
    rh(k) = 1.0 / (hc_gap(k) + hr_gap(k));
    rk(k) = 0.5 * (w(k) + w(k + 1));
    r(k) = rh(k) + rk(k);
  }
  theta_amb = static_cast<float>((static_cast<double>(hc_out) * ta + static_cast<double>(hr_out) * theta_sky) /
                                 (static_cast<double>(hc_out) + hr_out));
}

bool nfrc_ufactor::solve_pane_balance() {
  // Per pane, with the current resistances:
  //   (theta_p - theta_(p-1))/r_(p-1) + (theta_p - theta_(p+1))/r_p = qabs_p,
  // theta_amb through r0 outside and theta_room through r_(N+1) inside: a
  // tridiagonal system with diagonal 1/r_(p-1) + 1/r_p and off-diagonals
  // -1/r.
  const int panes = gas_count + 1;
  vektor lower, diagonal, upper, right_side;
  for (int p = 1; p <= panes; ++p) {
    const double left = p == 1 ? r0 : r(p - 1);
    diagonal(p) = 1.0 / left + 1.0 / r(p);
    right_side(p) = qabs(p);
    if (p > 1) lower(p) = -1.0 / r(p - 1);
    if (p < panes) upper(p) = -1.0 / r(p);
  }
  right_side(1) += static_cast<double>(theta_amb) / r0;
  right_side(panes) += theta_room / r(panes);
  if (!solve_tridiagonal(lower, diagonal, upper, right_side, panes)) {
    fail("the heat balance of the panes is singular.");
    return false;
  }
  for (int p = 1; p <= panes; ++p) theta(p) = right_side(p);
  return true;
}

bool nfrc_ufactor::run_solver(bool from_last_solution) {
  // Successive substitution on the pane temperatures: per pass the
  // coefficients from the current face temperatures (update_coefficients),
  // then the exact heat balance of the panes with them (a tridiagonal
  // system) and the face temperatures as resistance-weighted means, until no
  // pane moves by more than delta_t_iteration. The coefficients change
  // slowly with the temperatures, so a few passes converge; the result
  // balances absorbed power and what every pane passes on exactly.
  const int n_gap = gas_count, panes = n_gap + 1;
  for (int p = 1; p <= panes; ++p) qabs(p) = absorbed_fraction(p) * solar_power;
  if (!from_last_solution) {
    for (int p = 1; p <= panes; ++p) {
      theta(p) = ta + (static_cast<double>(ti) - ta) * p / (n_gap + 2);
      thetas(2 * p - 1) = thetas(2 * p) = theta(p);
    }
  }
  bool stable = false;
  for (passes = 0; passes < max_passes && !stable;) {
    update_coefficients();
    theta_last_iteration = theta;
    thetas_last_iteration = thetas;
    if (!solve_pane_balance()) return false;
    set_surface_temperatures();
    stable = true;
    for (int p = 1; p <= panes; ++p) {
      if (!std::isfinite(theta(p))) {
        fail("the temperature profile became undefined.");
        return false;
      }
      if (std::fabs(theta(p) - theta_last_iteration(p)) > delta_t_iteration) stable = false;
    }
    ++passes;
  }
  if (!stable) {
    show_error_message(time_stamp() + "  NFRC U-factor: Error - no convergence of temperature profile!");
    fail("no convergence of the temperature profile within " + std::to_string(max_passes) + " passes.");
    return false;
  }
  return true;
}

void nfrc_ufactor::begin_solution() {
  valid_result = false;
  failure.clear();
  gas_count = 0;
  pane[1] = "Group 1";
  w.clear();
  theta_room = ti;
  compute_tilt_angle();
}

void nfrc_ufactor::compute() {
  begin_solution();
  bool ok = prepare_glazing();
  if (ok) {
    absorbed_fraction.clear();
    if (solar_power > 0.0f) solar_absorption();
    ok = invert_radiosity_matrix() && run_solver(false);
  }
  if (ok) final_computation();
  stack_ = nullptr;
  std::vector<float> widths(static_cast<std::size_t>(gas_count + 2), 0.0f);
  for (int p = 1; p <= gas_count + 1; ++p) widths[static_cast<std::size_t>(p)] = static_cast<float>(w(p));
  set_pane_labels("Layer ", widths);
}

void nfrc_ufactor::final_computation() {
  // U = (hc_in + hr_in)(T_room-side surface - T_room) / (ta - T_room).
  if (ta == theta_room) {
    fail("equal interior and exterior temperatures give no U-factor.");
    return;
  }
  const double value = heat_flow_to_room() / (static_cast<double>(ta) - theta_room);
  if (!std::isfinite(value)) {
    fail("the U-factor is undefined.");
    return;
  }
  thevalue = static_cast<float>(value);
  valid_result = true;
}

void nfrc_shgc::compute() {
  // SHGC = (q1 - q0)/P + solar_t, q the heat flow into the room with and
  // without the irradiance P.
  begin_solution();
  const float p = solar_power;
  bool ok = p > 0.0f;
  if (!ok) fail("an SHGC needs an irradiance above 0.");
  if (ok) ok = prepare_glazing();
  if (ok) {
    solar_absorption();
    ok = invert_radiosity_matrix();
  }
  float q0 = 0.0f, q1 = 0.0f;
  if (ok) {
    solar_power = 0.0f;
    ok = run_solver(false);
    q0 = static_cast<float>(heat_flow_to_room());
    solar_power = p;
  }
  if (ok) {
    ok = run_solver(true);
    q1 = static_cast<float>(heat_flow_to_room());
  }
  solar_power = p;
  if (ok) {
    const float value = (q1 - q0) / p + solar_t;
    if (std::isfinite(value)) {
      thevalue = value;
      final_computation();
    } else {
      fail("the SHGC is undefined.");
    }
  }
  stack_ = nullptr;
  std::vector<float> widths(static_cast<std::size_t>(gas_count + 2), 0.0f);
  for (int k = 1; k <= gas_count + 1; ++k) widths[static_cast<std::size_t>(k)] = static_cast<float>(w(k));
  set_pane_labels("Layer ", widths);
}

float nfrc_ufactor::get_internal_quantity(const std::string& name) {
  const std::string n = lower_trimmed(name);
  for (int p = 1; p <= 6; ++p) {
    if (n == "temperature pane " + std::to_string(p)) return p <= gas_count + 1 ? static_cast<float>(theta(p) - kelvin_at_zero_celsius) : 0.0f;
    if (n == "absorbed power pane " + std::to_string(p)) return p <= gas_count + 1 ? static_cast<float>(qabs(p)) : 0.0f;
  }
  return u::get_internal_quantity(name);
}

void nfrc_ufactor::edit() {
  const auto refused = [](const std::string&) {
    return std::string("Your input cannot be converted to a number - try again!");
  };
  if (auto v = ask_single("Delta t", "Input new value for delta T: ", general_number_text(delta_t_iteration),
                          {.minimum = 0.0, .minimum_excluded = true}, refusals_saying(refused)))
    delta_t_iteration = *v;
  u::edit();
}

void nfrc_ufactor::store_config(object_stream& s) {
  u::store_config(s);
  if (generation_above(program_object_version, 4.2L)) s.write_f32(delta_t_iteration);
}

void nfrc_ufactor::load_config(object_stream& s) {
  u::load_config(s);
  delta_t_iteration = generation_above(file_object_version, 4.2L) ? s.read_f32() : 0.0001f;
}

// ===========================================================================
// ISO 52022-3
// ===========================================================================

g_tot_ISO52022_3::g_tot_ISO52022_3(const char* type_name, float ti_value, float ta_value, float hci, float hce,
                                   float solar, float generation)
    : nfrc_shgc(type_name, ti_value, ta_value, solar, generation), h_c_i(hci), h_c_e(hce) {
  the_unit.clear();
}

g_tot_ISO52022_3_summer::g_tot_ISO52022_3_summer()
    : g_tot_ISO52022_3("g_tot (ISO52022-3, summer)", 298.0f, 298.0f, 2.5f, 8.0f, 500.0f, 4.6f) {}

pane_1_temperature_ISO52022_3::pane_1_temperature_ISO52022_3(const char* type_name)
    : g_tot_ISO52022_3(type_name, 293.0f, 278.0f, 3.6f, 18.0f, 300.0f, 4.67f) {
  const std::string name = type_name;
  const std::size_t at = name.find("pane ");
  const char digit = at != std::string::npos && at + 5 < name.size() ? name[at + 5] : '1';
  my_internal_quantity = std::string("temperature pane ") + digit;
  the_unit = unit_celsius;
}

void g_tot_ISO52022_3::solar_absorption_iso9050() {
  // ISO 9050 table 2 weights (no trapezoid): solar_t = sum T w; the absorbed
  // fractions of the groups as in EN 410, times the irradiance.
  const spectral_weights sw = weights_of(ensure_color_factors(), weighting_table::solar_iso9050);
  const int n = gas_count;
  stack_->prepare_layer_list_new();
  qabs.clear();
  double sum_t = 0.0;
  const solar_optics optics =
      solar_optics_of(*stack_, {sw.wavenumber + sw.first, static_cast<std::size_t>(std::max(sw.count(), 0))});
  for (int i = sw.first; i <= sw.last; ++i) {
    const double wi = sw.weight[i];
    const std::size_t point = static_cast<std::size_t>(i - sw.first);
    sum_t += optics.t[point] * wi;
    optics.add_pane_absorption(point, n, [&](int p, double f) { qabs(p) += f * wi; });
  }
  solar_t = static_cast<float>(sum_t);
  for (int p = 1; p <= n + 1; ++p) qabs(p) *= solar_power;
}

void g_tot_ISO52022_3::initialise_temperatures() {
  const int n = gas_count;
  pane_temperature.resize(static_cast<std::size_t>(n + 2), 0.0f);
  gas_temperature.resize(static_cast<std::size_t>(n + 1), 0.0f);
  q_th.resize(static_cast<std::size_t>(n + 2), 0.0f);
  q_th_prime.resize(static_cast<std::size_t>(n + 2), 0.0f);
  h_g.resize(static_cast<std::size_t>(n + 2), 0.0f);
  net_power_leaving_pane.resize(static_cast<std::size_t>(n + 2), 0.0f);
  for (int p = 1; p <= n + 1; ++p)
    pane_temperature[static_cast<std::size_t>(p)] = ta + (ti - ta) * static_cast<float>(p) / static_cast<float>(n + 2);
  for (int k = 1; k <= n; ++k)
    gas_temperature[static_cast<std::size_t>(k)] =
        (pane_temperature[static_cast<std::size_t>(k)] + pane_temperature[static_cast<std::size_t>(k + 1)]) / 2.0f;
}

bool g_tot_ISO52022_3::iterate(int pass_limit) {
  // Per pass, sigma = 5.670367e-8, T_0 = ta, T_(N+2) = ti:
  //   q_th[0] = sigma ta^4; q'_(p-1) = eps_p sigma T_p^4 + (1 - eps_p) q_(p-1),
  //   q_p = eps'_p sigma T_p^4 + (1 - eps'_p) q'_p (previous pass); q'_(N+1) = sigma ti^4;
  //   h_g: h_c_e outside, EN 673 gas conductance per gap at its fixed mean
  //   temperature (ISO 52022-3 gas laws), h_c_i inside;
  //   net_p = q_p - q_(p-1) + q'_(p-1) - q'_p + (T_p - T_(p-1)) h_(p-1) + (T_p - T_(p+1)) h_p - qabs_p;
  //   T_p -= net_p / (16 sigma (eps_p + eps'_p) T_p^3).
  const int n = gas_count;
  const double sg = stefan_boltzmann_iso52022;
  auto T = [&](int p) -> double {
    if (p == 0) return ta;
    if (p == n + 2) return ti;
    return pane_temperature[static_cast<std::size_t>(p)];
  };
  float a = 0.0f, expo = 0.0f;
  get_a_n(tilt_angle, a, expo);
  const bool upwards = (tilt_angle <= 90.0f && ti > ta) || (tilt_angle > 90.0f && ta > ti);
  for (passes = 0; passes < pass_limit;) {
    q_th[0] = static_cast<float>(sg * std::pow(static_cast<double>(ta), 4));
    for (int p = 1; p <= n + 1; ++p) {
      const auto P = static_cast<std::size_t>(p);
      const double e = eps_52022[P], ep = eps_prime_52022[P], t4 = sg * std::pow(T(p), 4);
      q_th_prime[P - 1] = static_cast<float>(e * t4 + (1.0 - e) * q_th[P - 1]);
      q_th[P] = static_cast<float>(ep * t4 + (1.0 - ep) * q_th_prime[P]);
    }
    q_th_prime[static_cast<std::size_t>(n + 1)] = static_cast<float>(sg * std::pow(static_cast<double>(ti), 4));
    h_g[0] = h_c_e;
    for (int k = 1; k <= n; ++k) {
      const auto K = static_cast<std::size_t>(k);
      const float tm = gas_temperature[K];
      const iq_layer_stack::gas_state gs = stack_->gas_properties(gas_index[K], true, tm);
      const double s = omega(k), dt = T(k + 1) - T(k);
      double nu = 1.0;
      if (upwards) {
        const double gr = gs.density * gs.density * s * s * s * 9.81 * dt / (gs.dynamic_viscosity * gs.dynamic_viscosity * tm);
        // A gap whose room-side pane became colder than its exterior-side
        // pane has no upward flow in this direction: pure conduction.
        if (gr > 0.0) nu = std::max(1.0, a * power(gr * gs.dynamic_viscosity * gs.specific_heat_capacity / gs.thermal_conductivity, expo));
      }
      h_g[K] = static_cast<float>(gs.thermal_conductivity * nu / s);
    }
    h_g[static_cast<std::size_t>(n + 1)] = h_c_i;
    double largest = 0.0;
    for (int p = 1; p <= n + 1; ++p) {
      const auto P = static_cast<std::size_t>(p);
      const double net = q_th[P] - q_th[P - 1] + q_th_prime[P - 1] - q_th_prime[P] + (T(p) - T(p - 1)) * h_g[P - 1] +
                         (T(p) - T(p + 1)) * h_g[P] - qabs(p);
      net_power_leaving_pane[P] = static_cast<float>(net);
      const double step = static_cast<float>(-net / (16.0 * sg * (eps_52022[P] + eps_prime_52022[P]) * std::pow(T(p), 3)));
      if (!std::isfinite(step)) {
        fail("the temperature step is undefined (a pane whose faces both have emissivity 0?).");
        return false;
      }
      pane_temperature[P] = static_cast<float>(T(p) + step);
      largest = std::max(largest, std::fabs(step));
    }
    ++passes;
    if (largest < delta_t_iteration) return true;
  }
  show_error_message(time_stamp() + "  ISO52022 g_tot value: Error - no convergence of temperature profile!");
  fail("no convergence of the temperature profile within " + std::to_string(pass_limit) + " passes.");
  return false;
}

void g_tot_ISO52022_3::compute() {
  begin_solution();
  bool ok = prepare_glazing();
  const float p = solar_power;
  if (ok) {
    // ISO 52022-3 gas data of every gap.
    for (int k = 1; k <= gas_count && ok; ++k) {
      const iq_layer_stack::gas_state gs = stack_->gas_properties(gas_index[static_cast<std::size_t>(k)], true, 283.0f);
      if (!(gs.density > 0.0f && gs.dynamic_viscosity > 0.0f && gs.thermal_conductivity > 0.0f &&
            gs.specific_heat_capacity > 0.0f)) {
        fail("gap " + std::to_string(k) + " has no ISO 52022-3 gas data.");
        ok = false;
      }
    }
  }
  if (ok && !(p > 0.0f)) {
    fail("g_tot needs an irradiance above 0.");
    ok = false;
  }
  if (ok) {
    const int n = gas_count;
    eps_52022.assign(static_cast<std::size_t>(n + 2), 0.0f);
    eps_prime_52022.assign(static_cast<std::size_t>(n + 2), 0.0f);
    for (int q = 1; q <= n + 1; ++q) {
      eps_52022[static_cast<std::size_t>(q)] = eps[static_cast<std::size_t>(2 * q - 2)];
      eps_prime_52022[static_cast<std::size_t>(q)] = eps[static_cast<std::size_t>(2 * q - 1)];
    }
    solar_power = 0.0f;
    solar_absorption_iso9050();
    initialise_temperatures();
    ok = iterate(1000);
    if (ok) {
      q_th_0 = q_th[static_cast<std::size_t>(n + 1)] - q_th_prime[static_cast<std::size_t>(n + 1)];
      q_c_0 = (pane_temperature[static_cast<std::size_t>(n + 1)] - ti) * h_c_i;
      solar_power = p;
      solar_absorption_iso9050();
      initialise_temperatures();
      ok = iterate(10000);
    }
    solar_power = p;
    if (ok) {
      g_th = (q_th[static_cast<std::size_t>(n + 1)] - q_th_prime[static_cast<std::size_t>(n + 1)] - q_th_0) / p;
      g_c = ((pane_temperature[static_cast<std::size_t>(n + 1)] - ti) * h_c_i - q_c_0) / p;
      qi = g_th + g_c;
      thevalue = solar_t + qi;
      final_computation();
      if (!std::isfinite(thevalue)) fail("g_tot is undefined.");
    }
  }
  stack_ = nullptr;
  std::vector<float> widths(static_cast<std::size_t>(gas_count + 2), 0.0f);
  for (int k = 1; k <= gas_count + 1; ++k) widths[static_cast<std::size_t>(k)] = static_cast<float>(w(k));
  set_pane_labels("Layer ", widths);
}

void g_tot_ISO52022_3::final_computation() {
  if (!my_internal_quantity.empty()) thevalue = get_internal_quantity(my_internal_quantity);
  valid_result = std::isfinite(thevalue);
}

float g_tot_ISO52022_3::get_internal_quantity(const std::string& name) {
  const std::string n = lower_trimmed(name);
  const auto groups = static_cast<int>(pane_temperature.size()) - 1;
  for (int p = 1; p <= 6; ++p) {
    if (n == "temperature pane " + std::to_string(p))
      return p <= groups && p <= gas_count + 1 ? pane_temperature[static_cast<std::size_t>(p)] - kelvin_at_zero_celsius_f : 0.0f;
    if (n == "absorbed power pane " + std::to_string(p)) return p <= gas_count + 1 ? static_cast<float>(qabs(p)) : 0.0f;
  }
  if (n == "direct solar transmission") return solar_t;
  if (n == "u-value") return ta == ti ? 0.0f : std::fabs((q_th_0 + q_c_0) / (ta - ti));
  if (n == "gain through thermal radiation") return g_th;
  if (n == "gain through conduction and convection") return g_c;
  if (n == "qi") return qi;
  return u::get_internal_quantity(name);
}
