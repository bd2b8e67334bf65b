#include "integral_quantities/int_quant_thermal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <span>
#include <vector>

#include "core/asked_numbers.h"
#include "core/equation.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/physical_constants.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "core/word_table.h"
#include "integral_quantities/color.h"
#include "integral_quantities/u_parameter_dialog.h"
#include "integral_quantities/u_value_settings_stream.h"

namespace {

// The stack's measured plates (type 15, or an inverted coating of one) are
// thick but hold no thick-layer position of their own.
constexpr int type_measured_plate = 15;
constexpr int type_inverted_measured_coating = 18;

bool is_measured_plate(const iq_layer_stack::layer_entry& e) {
  return e.type_id == type_measured_plate ||
         (e.type_id == type_inverted_measured_coating && e.source_type_id == type_measured_plate);
}
bool takes_part_as_thick(const iq_layer_stack::layer_entry& e) {
  return e.simple && (is_measured_plate(e) || !e.coherent);
}

std::string mm_label(float metres) { return single_to_string(1000.0f * metres, 3, 1); }

const color_factors& tables() { return ensure_color_factors(); }

// The 30 infrared wavelengths (um) of the surface emissivity.
constexpr float emissivity_wavelengths[30] = {5.5f,  6.7f,  7.4f,  8.1f,  8.6f,  9.2f,  9.7f,  10.2f, 10.7f, 11.3f,
                                              11.8f, 12.4f, 12.9f, 13.5f, 14.2f, 14.8f, 15.6f, 16.3f, 17.2f, 18.1f,
                                              19.2f, 20.3f, 21.7f, 23.3f, 25.2f, 27.7f, 30.9f, 35.7f, 43.9f, 50.0f};

// Heat transfer across one gas gap (EN 673, also used for ISO 13837), SI
// units: s width (m), rho density (kg/m^3), mu viscosity (Pa s), lambda
// conductivity (W/(m K)), c heat capacity (J/(kg K)), dt temperature
// difference across the gap and ti, ta the two air temperatures (K), eps_a,
// eps_b the corrected emissivities of the gap faces:
//   Tm = (ti + ta)/2,  Gr = 9.81 s^3 |dT| rho^2 / (Tm mu^2),  Pr = mu c / lambda,
//   Nu = A (Gr Pr)^n (at least 1) where convection may occur, else Nu = 1,
//   hg = Nu lambda / s  (W/(m^2 K)),
//   hr = 4 sigma Tm^3 / (1/eps_a + 1/eps_b - 1), with 4 sigma = 2.268e-7 and
//   Tm^3 = (ti + ta)^3 / 8.
struct gap_coefficients {
  float hg = 0.0f, hr = 0.0f;
};
gap_coefficients gap_heat_transfer(float s, float rho, float mu, float lambda, float c, float dt, float ti, float ta,
                                   float eps_a, float eps_b, float a, double n, bool convection) {
  const float tm = (ti + ta) / 2.0f;
  const float gr = 9.81f * s * s * s * std::fabs(dt) * rho * rho / (tm * mu * mu);
  float nu = 1.0f;
  if (convection && gr > 0.0f) {
    nu = a * static_cast<float>(std::exp(n * std::log(static_cast<double>(gr) * mu * c / lambda)));
    if (nu < 1.0f) nu = 1.0f;
  }
  const float sum_t = ti + ta;
  return {nu * lambda / s, four_stefan_boltzmann_en673 * sum_t * sum_t * sum_t / 8.0f / (1.0f / eps_a + 1.0f / eps_b - 1.0f)};
}

}  // namespace

// ===========================================================================
// u: the glazing model and the U-value by EN 673
// ===========================================================================

u::u(const char* type_name) {
  type_spec = type_name;
  the_unit = unit_u_value;
  initialize_eps();
  gas_u.fill(-1);
  gas_index.fill(-1);
  compute_hi_he();  // 2011 rule: 7.7 and 25
}

u_10deg::u_10deg() : u("U (10 deg)") {
  ti = 288.0f;
  ta = 278.0f;
  initialize_eps();
  gas_count = 0;
}

void u::initialize_eps() {
  eps.fill(0.837f);
  compute_eps.fill(true);
}

void u::set_emissivity(int i, float value) {
  if (i < 1 || i > eps_count) return;
  eps[static_cast<std::size_t>(i - 1)] = value;
  compute_eps[static_cast<std::size_t>(i - 1)] = false;
}

void u::compute_tilt_angle() {
  if (tilt_angle_formula.empty()) return;
  auto tree = equation::FunktionsAnalyse(tilt_angle_formula);
  if (!tree) return;
  const equation::formula_result r = equation::function_call(tree.get(), 0, 0, 0, 0, 0, 0, 0);
  if (r.ok() && std::isfinite(r.value)) tilt_angle = static_cast<float>(r.value);
}

float u::effective_emissivity(float normal) {
  // eps = eps_n * ratio(eps_n); ratio linear between the EN 673 points and
  // extrapolated with the slope of the outermost interval; at a point the
  // interval above it is used.
  static constexpr float en[11] = {0.03f, 0.05f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.89f};
  static constexpr float f[11] = {1.22f, 1.18f, 1.14f, 1.10f, 1.06f, 1.03f, 1.00f, 0.98f, 0.96f, 0.95f, 0.94f};
  int k = 0;
  if (normal >= en[9])
    k = 9;
  else
    while (k < 9 && normal >= en[k + 1]) ++k;
  const double ratio = f[k] + (static_cast<double>(normal) - en[k]) * (f[k + 1] - f[k]) / (en[k + 1] - en[k]);
  return static_cast<float>(normal * ratio);
}

void u::get_a_n(float tilt, float& a, float& n) {
  // t = tilt (mirrored above 90); A = 0.16 - 0.06 t/45, n = 0.28 + 0.03 t/45
  // up to 45 degrees, then A = 0.10 - 0.065 (t-45)/45, n = 0.31 + 0.07 (t-45)/45.
  const float t = tilt > 90.0f ? 180.0f - tilt : tilt;
  if (t <= 45.0f) {
    a = 0.16f - 0.06f * t / 45.0f;
    n = 0.28f + 0.03f * t / 45.0f;
  } else {
    a = 0.10f - 0.065f * (t - 45.0f) / 45.0f;
    n = 0.31f + 0.07f * (t - 45.0f) / 45.0f;
  }
}

void u::compute_hi_he() {
  // hi = 8 (older) or 7.7 (2011), or 3.6 + 4.4 (4.1) eps_in/0.837 following
  // the room-side emissivity; he = 23 (older) or 25 (2011).
  const float eps_in = eps[static_cast<std::size_t>(std::clamp(2 * gas_count + 1, 0, eps_count - 1))];
  if (hi_he_2011) {
    hi = use_inside_emissivity ? 3.6f + 4.1f * eps_in / 0.837f : 7.7f;
    he = 25.0f;
  } else {
    hi = use_inside_emissivity ? 3.6f + 4.4f * eps_in / 0.837f : 8.0f;
    he = 23.0f;
  }
}

void u::fail(const std::string& why) {
  valid_result = false;
  failure = why;
  message_board_message(type_spec + ": " + why);
}

iq_layer_stack* u::prepared_stack() {
  if (!the_spectrum_object) return nullptr;
  iq_layer_stack* stack = the_spectrum_object->layer_stack();
  if (!stack) return nullptr;
  stack->clear_flip_stack();
  if (!spec_list || spec_list->configuration_still_ok())
    if (!stack->prepare_layer_list_new() && spec_list) spec_list->set_configuration_still_ok(false);
  return stack;
}

bool u::has_stack_layers(iq_layer_stack& stack) const { return stack.layer_count() > 2; }

void u::take_gap(std::size_t k, const iq_layer_stack::layer_entry& e, bool with_gas_data) {
  if (with_gas_data) {
    rho_u[k] = e.density;
    mu_u[k] = e.dynamic_viscosity;
    lambda_u[k] = e.thermal_conductivity;
    c_u[k] = e.specific_heat;
  }
  s_u[k] = e.thickness * 0.01f;
  gas[k] = e.material_name + "  (" + mm_label(s_u[k]) + " mm)";
}

bool u::walk_stack(iq_layer_stack& stack, bool with_gas_data) {
  gas_count = 0;
  pane_count = 1;
  d_u.fill(0.0f);
  gas_u.fill(-1);
  gas_index.fill(-1);
  space_count = stack.thick_layer_count();
  // From the exterior (second-last entry) inwards, halfspaces excluded.
  for (int j = stack.layer_count() - 2; j >= 1; --j) {
    const iq_layer_stack::layer_entry e = stack.layer(j);
    if (!takes_part_as_thick(e)) continue;
    if (!is_measured_plate(e)) --space_count;
    if (e.gas) {
      if (gas_count == max_gaps) {
        fail("more than 50 gas gaps - the glazing is not computed.");
        return false;
      }
      const int k = ++gas_count;
      const auto K = static_cast<std::size_t>(k);
      gas_u[K] = e.thick_index >= 0 ? e.thick_index : space_count;
      gas_index[K] = j;
      take_gap(K, e, with_gas_data);
      ++pane_count;
      d_u[static_cast<std::size_t>(pane_count)] = 0.0f;
    } else {
      d_u[static_cast<std::size_t>(pane_count)] += e.thickness * 0.01f;
    }
  }
  return true;
}

double u::solar_optics::flow(std::size_t point, int gap) const {
  const int k = gap_layer[static_cast<std::size_t>(gap)];
  if (k < 0 || static_cast<std::size_t>(k) >= thick_layers) return 0.0;  // as net_flow of no thick layer
  return flows[point * thick_layers + static_cast<std::size_t>(k)];
}

u::solar_optics u::solar_optics_of(iq_layer_stack& stack, std::span<const float> wavenumbers) const {
  solar_optics o;
  const std::size_t n = wavenumbers.size();
  o.r.resize(n);
  o.t.resize(n);
  o.gap_layer = gas_u;
  if (n == 0) return o;
  if (gas_count == 0) {  // no point needs more than R and T
    stack.compute_r_t_grid(wavenumbers, 0.0f, 0, o.r.data(), o.t.data());
    return o;
  }
  o.thick_layers = static_cast<std::size_t>(std::max(stack.thick_layer_count(), 0));
  o.flows.resize(n * o.thick_layers);
  stack.compute_r_t_flow_grid(wavenumbers, 0.0f, 0, o.r.data(), o.t.data(), o.flows.data());
  return o;
}

float u::get_eps(int surface) {
  // eps_n = 1 - (1/30) sum_k R_k over the 30 wavelengths, R of the single
  // coherent section that forms the surface, seen from the gas or air in
  // front of it; result: the effective emissivity of eps_n.
  iq_layer_stack* stack = the_spectrum_object ? the_spectrum_object->layer_stack() : nullptr;
  if (!stack) return eps[static_cast<std::size_t>(std::clamp(surface, 0, eps_count - 1))];
  const int n = gas_count;
  int section = 0;
  float angle = 0.0f;
  if (surface == 0) {
    section = stack->interface_count() - 1;
    angle = 0.0f;
  } else if (surface == 2 * n + 1) {
    section = 0;
    angle = 180.0f;
  } else if (surface % 2 == 1) {
    section = gas_u[static_cast<std::size_t>((surface + 1) / 2)] + 1;
    angle = 180.0f;
  } else {
    section = gas_u[static_cast<std::size_t>(surface / 2)];
    angle = 0.0f;
  }
  std::array<float, std::size(emissivity_wavelengths)> wn{}, r{}, t{};
  for (std::size_t i = 0; i < wn.size(); ++i) wn[i] = 10000.0f / emissivity_wavelengths[i];
  stack->compute_partial_r_t_grid(section, section, wn, angle, 0, r.data(), t.data());
  float sum = 0.0f;
  for (float ri : r) sum += ri;
  return effective_emissivity(1.0f - sum / 30.0f);
}

void u::compute_emissivities(iq_layer_stack& stack) {
  (void)stack;
  const int surfaces = 2 * gas_count + 2;
  // Surfaces 1 .. 2N+2 may take the fixed values and compute marks of the
  // U-value settings the assigned spectrum carries itself.
  std::array<float, eps_count> own_eps{};
  std::array<bool, eps_count> own_computed{};
  if (take_emissivity_settings_from_spectrum && the_spectrum_object &&
      the_spectrum_object->own_emissivity_settings(own_eps, own_computed))
    for (int s = 0; s < surfaces && s < eps_count; ++s) {
      eps[static_cast<std::size_t>(s)] = own_eps[static_cast<std::size_t>(s)];
      compute_eps[static_cast<std::size_t>(s)] = own_computed[static_cast<std::size_t>(s)];
    }
  for (int s = 0; s < surfaces && s < eps_count; ++s)
    if (compute_eps[static_cast<std::size_t>(s)]) eps[static_cast<std::size_t>(s)] = get_eps(s);
}

bool u::compute_gap_coefficients() {
  // Per gap k hg and hr by gap_heat_transfer, with A and n of the tilt and
  // convection only while heat flows upwards through the gap (tilt <= 90
  // and ti > ta, or tilt > 90 and ta > ti).
  // First pass dT = (ti - ta)/N; four more passes share ti - ta among the
  // gaps in proportion to their resistances 1/(hg + hr).
  const int n = gas_count;
  for (int k = 1; k <= n; ++k) {
    const auto K = static_cast<std::size_t>(k);
    if (!(rho_u[K] > 0.0f && mu_u[K] > 0.0f && lambda_u[K] > 0.0f && c_u[K] > 0.0f && s_u[K] > 0.0f)) {
      fail("gap " + std::to_string(k) + " has no thermal data of a gas (density, viscosity, conductivity, heat "
           "capacity and width must be above 0).");
      return false;
    }
  }
  const bool upwards = (tilt_angle <= 90.0f && ti > ta) || (tilt_angle > 90.0f && ta > ti);
  float a = 0.0f, expo = 0.0f;
  get_a_n(tilt_angle, a, expo);
  auto one_pass = [&] {
    for (int k = 1; k <= n; ++k) {
      const auto K = static_cast<std::size_t>(k);
      const gap_coefficients h = gap_heat_transfer(s_u[K], rho_u[K], mu_u[K], lambda_u[K], c_u[K], dt_u[K], ti, ta,
                                                   eps[static_cast<std::size_t>(2 * k - 1)],
                                                   eps[static_cast<std::size_t>(2 * k)], a, expo, upwards);
      hg_u[K] = h.hg;
      hr_u[K] = h.hr;
    }
  };
  for (int k = 1; k <= n; ++k) dt_u[static_cast<std::size_t>(k)] = (ti - ta) / static_cast<float>(n);
  one_pass();
  for (int k = 1; k <= n; ++k) h_gas_u[static_cast<std::size_t>(k)] = hr_u[static_cast<std::size_t>(k)] + hg_u[static_cast<std::size_t>(k)];
  if (n > 1) {
    for (int pass = 0; pass < 4; ++pass) {
      float sum = 0.0f;
      for (int k = 1; k <= n; ++k) sum += 1.0f / (hr_u[static_cast<std::size_t>(k)] + hg_u[static_cast<std::size_t>(k)]);
      for (int k = 1; k <= n; ++k) {
        const auto K = static_cast<std::size_t>(k);
        dt_u[K] = (ti - ta) / (hr_u[K] + hg_u[K]) / sum;
      }
      one_pass();
    }
  }
  // Conductances between the pane centres (outer panes: their outer faces).
  auto h = [&](int k) { return hg_u[static_cast<std::size_t>(k)] + hr_u[static_cast<std::size_t>(k)]; };
  auto d = [&](int p) { return d_u[static_cast<std::size_t>(p)]; };
  if (n == 1) {
    delta_u[1] = 1.0f / (d(1) + d(2) + 1.0f / h(1));
  } else if (n >= 2) {
    delta_u[1] = 1.0f / (d(1) + 0.5f * d(2) + 1.0f / h(1));
    delta_u[static_cast<std::size_t>(n)] = 1.0f / (0.5f * d(n) + d(n + 1) + 1.0f / h(n));
    for (int k = 2; k < n; ++k) delta_u[static_cast<std::size_t>(k)] = 1.0f / (0.5f * d(k) + 0.5f * d(k + 1) + 1.0f / h(k));
  }
  for (int k = 1; k <= n; ++k)
    if (!std::isfinite(h(k)) || !std::isfinite(delta_u[static_cast<std::size_t>(k)])) {
      fail("the gap coefficients are undefined (check the emissivities of the gap faces).");
      return false;
    }
  return true;
}

void u::set_pane_labels(const char* prefix, const std::vector<float>& widths_m) {
  for (std::size_t p = 1; p < widths_m.size() && p < pane.size(); ++p)
    pane[p] = std::string(prefix) + std::to_string(p) + " (" + mm_label(widths_m[p]) + " mm)";
}

void u::compute() {
  valid_result = false;
  failure.clear();
  compute_tilt_angle();
  gas_count = 0;
  pane[1] = "Group 1";
  d_u[1] = 0.0f;
  iq_layer_stack* stack = prepared_stack();
  bool ok = stack != nullptr;
  if (ok) ok = walk_stack(*stack, true);
  if (ok) {
    compute_emissivities(*stack);
    if (gas_count >= 1) ok = compute_gap_coefficients();
  }
  if (ok) {
    compute_hi_he();
    final_computation();
  }
  std::vector<float> widths(static_cast<std::size_t>(gas_count + 2), 0.0f);
  for (int p = 1; p <= gas_count + 1; ++p) widths[static_cast<std::size_t>(p)] = d_u[static_cast<std::size_t>(p)];
  set_pane_labels("Group ", widths);
}

void u::final_computation() {
  double resistance = 1.0 / hi + 1.0 / he;
  for (int k = 1; k <= gas_count; ++k)
    resistance += 1.0 / (static_cast<double>(hr_u[static_cast<std::size_t>(k)]) + hg_u[static_cast<std::size_t>(k)]);
  for (int p = 1; p <= gas_count + 1; ++p) resistance += d_u[static_cast<std::size_t>(p)];
  const float value = static_cast<float>(1.0 / resistance);
  if (!std::isfinite(value)) {
    fail("the U-value is undefined.");
    return;
  }
  thevalue = value;
  valid_result = true;
}

float u::get_internal_quantity(const std::string& name) {
  const std::string n = lower_trimmed(name);
  if (n == "tilt angle") return tilt_angle;
  if (item_from_string_blank(n, 1) == "emissivity") {
    float s = 0.0f;
    if (!number_from_string(item_from_string_blank(n, 2), s) || s < 1.0f || s > eps_count) return 0.0f;
    return eps[static_cast<std::size_t>(static_cast<int>(s) - 1)];
  }
  return 0.0f;
}

void u::edit() {
  edit_cancelled = false;
  if (!skip_inherited_edit_actions) {
    integral_quantity::edit();
    if (edit_cancelled) return;
  }
  compute();
  run_options_dialog(false);
}

void u::run_options_dialog(bool pane_temperature_variant) {
  Tu_parameter_dialog dialog(*this, pane_temperature_variant);
  if (run_u_dialog(dialog)) {
    for (const std::string& m : dialog.take_entries())
      user_interaction_service().show_message(dialog.caption, m, message_kind::warning);
  }
  compute();
}

void first_pane_temperature::edit() {
  // The common dialog without its internal-quantity entry.
  const std::string internal = my_internal_quantity;
  integral_quantity::edit();
  my_internal_quantity = internal;
  if (!edit_cancelled) edit_extended();
}

void first_pane_temperature::edit_extended() {
  compute();
  run_options_dialog(true);
}

void u::store_config(object_stream& s) {
  store_root(s);
  store_u_value_settings(*this, s, program_object_version);
}

void u::load_config(object_stream& s) {
  load_root(s);
  load_u_value_settings(*this, s, file_object_version,
                        [](object_stream& stream) { return load_string_from_stream(stream); });
}

// ===========================================================================
// g-value family (EN 410, ISO 9050, DIN 67507)
// ===========================================================================

g_en410::g_en410(const char* type_name) : u(type_name) {
  the_unit.clear();
  flag_kelvin = true;
  choose_table(0);
}

void g_en410::choose_table(int standard) {
  flag_en410 = standard == 0;
  flag_iso9050 = standard == 1;
}

spectral_weights g_en410::table() const {
  const color_factors& cf = tables();
  if (flag_en410) return weights_of(cf, weighting_table::solar_en410);
  if (flag_iso9050) return weights_of(cf, weighting_table::solar_iso9050);
  return weights_of(cf, weighting_table::solar_din67507);
}

void g_en410::final_computation() {
  // Per table point (weights sum to 1): tau_e += T w, rho_e += R w; with F_k
  // the solar flow through gap k (forward minus backward intensity):
  //   alpha_1 += (1 - R - F_1) w, alpha_k += (F_(k-1) - F_k) w,
  //   alpha_(N+1) += (F_N - T) w   (single pane: alpha_1 += (1 - R - T) w).
  // qi = sum_p alpha_p (1/he + sum_(k<p) 1/Lambda_k) / (1/he + 1/hi + sum_k 1/Lambda_k)
  // (the EN 410 rule, built from the inside out); g = tau_e + qi.
  if (!the_spectrum_object) {
    thevalue = 0.0f;
    valid_result = false;
    return;
  }
  iq_layer_stack* stack = the_spectrum_object->layer_stack();
  if (!stack) {
    valid_result = false;
    return;
  }
  stack->prepare_layer_list_new();
  r_e = 0.0f;
  t_e = 0.0f;
  ae_u.fill(0.0f);
  const spectral_weights w = table();
  const int n = gas_count;
  const solar_optics optics =
      solar_optics_of(*stack, {w.wavenumber + w.first, static_cast<std::size_t>(std::max(w.count(), 0))});
  for (int i = w.first; i <= w.last; ++i) {
    const float wi = w.weight[i];
    const std::size_t point = static_cast<std::size_t>(i - w.first);
    t_e += optics.t[point] * wi;
    r_e += optics.r[point] * wi;
    optics.add_pane_absorption<float>(point, n, [&](int p, auto a) {
      ae_u[static_cast<std::size_t>(p)] += static_cast<float>(a * wi);
    });
  }
  if (n == 0) {
    qi = ae_u[1] * hi / (hi + he);
  } else if (n == 1) {
    qi = ((ae_u[1] + ae_u[2]) / he + ae_u[2] / delta_u[1]) / (1.0f / hi + 1.0f / he + 1.0f / delta_u[1]);
  } else {
    float a = ae_u[static_cast<std::size_t>(n + 1)], s = 0.0f, den = 1.0f / he + 1.0f / hi;
    for (int k = n; k >= 1; --k) {
      s += a / delta_u[static_cast<std::size_t>(k)];
      a += ae_u[static_cast<std::size_t>(k)];
      den += 1.0f / delta_u[static_cast<std::size_t>(k)];
    }
    s += a / he;
    qi = s / den;
  }
  if (!std::isfinite(qi)) {
    fail("the secondary heat transfer factor is undefined.");
    return;
  }
  thevalue = t_e + qi;
  valid_result = true;
}

g_en410_member::g_en410_member(const char* type_name, int standard, g_en410_result result, int pane_number)
    : g_en410(type_name), result_(result), pane_number_(pane_number) {
  choose_table(standard);
}

void g_en410_member::compute() {
  u::compute();
  if (!valid_result) return;
  switch (result_) {
    case g_en410_result::qi:
      thevalue = qi;
      break;
    case g_en410_result::qe:
      thevalue = 1.0f - r_e - t_e - qi;
      break;
    case g_en410_result::b:
      thevalue = thevalue / 0.8f;
      break;
    case g_en410_result::selectivity: {
      // tau_v of the assigned spectrum's data by the D65 light weights.
      const float g_value = thevalue;
      const float tau_v = weighted_value(weights_of(tables(), weighting_table::light_d65),
                                         [this](double wn) { return data_at(static_cast<float>(wn)); });
      if (!(g_value > 0.0f) || !std::isfinite(tau_v / g_value)) {
        fail("the selectivity is undefined for a g-value of 0.");
        thevalue = 0.0f;
        return;
      }
      thevalue = tau_v / g_value;
      break;
    }
    case g_en410_result::absorption:
      thevalue = pane_number_ >= 1 && pane_number_ <= max_gaps + 1 ? ae_u[static_cast<std::size_t>(pane_number_)] : 0.0f;
      break;
  }
}

// ===========================================================================
// Pane temperatures
// ===========================================================================

first_pane_temperature::first_pane_temperature(const char* type_name, int pane_number)
    : g_en410(type_name), pane_number_(pane_number) {
  required_object_generation = 2.99f;
  hi = 8.0f;
  he = 23.0f;
  the_unit = unit_kelvin;
}

void first_pane_temperature::compute() {
  // Heat balance of the N+1 panes (one node per pane), P the irradiance:
  //   (h_(p-1) + h_p) T_p - h_(p-1) T_(p-1) - h_p T_(p+1) = alpha_p P
  // with h_0 = he towards ta and h_(N+1) = hi towards ti (their terms on the
  // right-hand side), h_k = hg + hr of gap k from the first pass.
  // Single pane: T_1 = (alpha_1 P + he ta + hi ti) / (he + hi).
  if (the_unit == unit_kelvin || the_unit == unit_celsius) the_unit = flag_kelvin ? unit_kelvin : unit_celsius;
  u::compute();
  if (!valid_result) return;
  valid_result = false;
  const double P = input_power;
  const int n = gas_count;
  v.clear();
  if (n == 0) {
    v(1) = (ae_u[1] * P + static_cast<double>(he) * ta + static_cast<double>(hi) * ti) / (static_cast<double>(he) + hi);
  } else {
    vektor lower, diagonal, upper;
    auto h = [&](int k) { return static_cast<double>(h_gas_u[static_cast<std::size_t>(k)]); };
    for (int p = 1; p <= n + 1; ++p) {
      double diag = 0.0;
      if (p <= n) diag += h(p);
      if (p >= 2) diag += h(p - 1);
      if (p == 1) diag += he;
      if (p == n + 1) diag += hi;
      diagonal(p) = diag;
      if (p <= n) upper(p) = -h(p);
      if (p >= 2) lower(p) = -h(p - 1);
      v(p) = ae_u[static_cast<std::size_t>(p)] * P;
    }
    v(1) += static_cast<double>(he) * ta;
    v(n + 1) += static_cast<double>(hi) * ti;
    if (!solve_tridiagonal(lower, diagonal, upper, v, n + 1)) {
      fail("the heat balance of the panes is singular.");
      return;
    }
  }
  if (pane_number_ > n + 1) {
    thevalue = flag_kelvin ? 0.0f : -kelvin_at_zero_celsius_f;
    return;
  }
  const double t = v(pane_number_);
  if (!std::isfinite(t)) {
    fail("the pane temperature is undefined.");
    return;
  }
  thevalue = static_cast<float>(flag_kelvin ? t : t - kelvin_at_zero_celsius);
  valid_result = true;
}

void first_pane_temperature::store_config(object_stream& s) {
  u::store_config(s);
  s.write_f32(input_power);
}

void first_pane_temperature::load_config(object_stream& s) {
  u::load_config(s);
  input_power = s.read_f32();
  if (the_unit == unit_kelvin || the_unit == unit_celsius) the_unit = flag_kelvin ? unit_kelvin : unit_celsius;
}

// ===========================================================================
// ISO 13837 total solar transmittance
// ===========================================================================

total_trans_iso13837::total_trans_iso13837(const char* type_name, bool spectrum_b, float he_value)
    : g_en410(type_name), spectrum_b_(spectrum_b) {
  hi = 8.0f;
  he = he_value;
}

void total_trans_iso13837::compute() {
  // Own model for at most two gaps. Direct values from the whole stack; pane
  // optics from the stack's parts (R, T from the exterior side at angle 0,
  // R' from the interior side at 180); absorptances with the multiple
  // reflections between the panes:
  //   one gap:  D = 1/(1 - R1' R2), a2 = a2 T1 D, a1 = a1 + a1' T1 R2 D
  //   two gaps: D = (1 - R1' R2)(1 - R2' R3) - T2^2 R1' R3,
  //             a3 = T1 T2 a3 / D, a2 = T1 (a2 (1 - R2' R3) + T2 a2' R3) / D,
  //             a1 = a1 + T1 a1' (R2 (1 - R2' R3) + T2^2 R3) / D;
  // gap coefficient hs = hg + hr for a vertical gap with the whole ti - ta
  // across it (Nu = 0.035 (Gr Pr)^0.38, at least 1), Lambda_k = 1/(1/hs_k +
  // d_k + d_(k+1)); qi by the EN 410 rule with hi, he of the quantity.
  valid_result = false;
  failure.clear();
  gas_count = 0;
  gas_u[1] = gas_u[2] = -1;
  d_u[1] = d_u[2] = d_u[3] = 0.0f;
  auto labels = [this] {
    for (int p = 1; p <= 3; ++p)
      pane[static_cast<std::size_t>(p)] =
          "Group " + std::to_string(p) + "  (" + mm_label(d_u[static_cast<std::size_t>(p)]) + " mm)";
  };
  const color_factors& cf = tables();
  const weighting_table which = spectrum_b_ ? weighting_table::solar_iso13837_b : weighting_table::solar_iso13837_a;
  iq_layer_stack* stack = prepared_stack();
  if (!stack) {
    labels();
    return;
  }
  std::string why;
  if (!weights_loaded(cf, which, &why)) {
    fail(why);
    labels();
    return;
  }
  const spectral_weights w = weights_of(cf, which);
  r_e = t_e = 0.0f;
  std::vector<float> grid_r(static_cast<std::size_t>(std::max(0, w.count()))), grid_t(grid_r.size());
  stack->compute_r_t_grid({w.wavenumber + w.first, grid_r.size()}, 0.0f, 0, grid_r.data(), grid_t.data());
  for (int i = w.first; i <= w.last; ++i) {
    t_e += grid_t[static_cast<std::size_t>(i - w.first)] * w.weight[i];
    r_e += grid_r[static_cast<std::size_t>(i - w.first)] * w.weight[i];
  }
  const float alpha = 1.0f - r_e - t_e;
  // Walk: thin films count toward the pane thickness here.
  int position = stack->thick_layer_count();
  int n = 0;
  for (int j = stack->layer_count() - 2; j >= 1; --j) {
    const iq_layer_stack::layer_entry e = stack->layer(j);
    if (!e.simple) continue;
    if (!e.coherent) {
      if (e.type_id != type_measured_plate) --position;
      if (e.gas) {
        ++n;
        if (n <= 2) gas_u[static_cast<std::size_t>(n)] = e.thick_index >= 0 ? e.thick_index : position;
      }
      if (n == 0) {
        d_u[1] += e.thickness * 0.01f;
      } else if (n <= 2) {
        const auto K = static_cast<std::size_t>(n);
        if (e.gas && gas_u[K] == (e.thick_index >= 0 ? e.thick_index : position)) {
          take_gap(K, e, true);
        } else {
          d_u[K + 1] += e.thickness * 0.01f;
        }
      }
    } else if (n <= 2) {
      d_u[static_cast<std::size_t>(n + 1)] += e.thickness * 0.01f;
    }
  }
  gas_count = std::min(n, 2);
  if (n >= 3) {
    if (spec_list) spec_list->set_configuration_still_ok(false);
    if (language == 1)
      show_error_message("Too many gas layers in the stack. Please correct!");
    else if (language == 2)
      show_error_message("Zu viele F\xC3\xBCllgase im Aufbau. Erlaubt sind maximal 2 Gaszwischenr\xC3\xA4ume!");
    qi = 0.0f;
    thevalue = 0.0f;
    labels();
    return;
  }
  ae_u.fill(0.0f);
  if (n == 0) {
    qi = alpha * hi / (hi + he);
    ae_u[1] = alpha;
  } else {
    for (int s = 1; s <= 2 * n; ++s)
      if (compute_eps[static_cast<std::size_t>(s)]) eps[static_cast<std::size_t>(s)] = get_eps(s);
    const float dt = ti - ta;
    std::array<float, 3> lambda_gap{};
    for (int k = 1; k <= n; ++k) {
      const auto K = static_cast<std::size_t>(k);
      if (!(rho_u[K] > 0.0f && mu_u[K] > 0.0f && lambda_u[K] > 0.0f && c_u[K] > 0.0f && s_u[K] > 0.0f)) {
        fail("gap " + std::to_string(k) + " has no thermal data of a gas.");
        labels();
        return;
      }
      // A vertical gap with the whole ti - ta across it: Nu = 0.035 (Gr Pr)^0.38.
      const gap_coefficients h = gap_heat_transfer(s_u[K], rho_u[K], mu_u[K], lambda_u[K], c_u[K], dt, ti, ta,
                                                   eps[static_cast<std::size_t>(2 * k - 1)],
                                                   eps[static_cast<std::size_t>(2 * k)], 0.035f, 0.38, true);
      h_gas_u[K] = h.hg + h.hr;
      lambda_gap[K] = 1.0f / (1.0f / h_gas_u[K] + d_u[K] + d_u[K + 1]);
    }
    const int last = stack->interface_count() - 1;
    // the panes between the gaps over the whole grid, from outside (0
    // degrees) and from the room side (180 degrees)
    const std::span<const float> grid{w.wavenumber + w.first, grid_r.size()};
    const std::size_t points = grid.size();
    std::vector<float> r1v(points), t1v(points), r1bv(points), r2v(points), t2v(points), r2bv(points),
        r3v(points), t3v(points), txv(points);
    stack->compute_partial_r_t_grid(gas_u[1] + 1, last, grid, 0.0f, 0, r1v.data(), t1v.data());
    stack->compute_partial_r_t_grid(gas_u[1] + 1, last, grid, 180.0f, 0, r1bv.data(), txv.data());
    stack->compute_partial_r_t_grid(gas_u[2] + 1, gas_u[1], grid, 0.0f, 0, r2v.data(), t2v.data());
    stack->compute_partial_r_t_grid(gas_u[2] + 1, gas_u[1], grid, 180.0f, 0, r2bv.data(), txv.data());
    if (n == 2) stack->compute_partial_r_t_grid(0, gas_u[2], grid, 0.0f, 0, r3v.data(), t3v.data());
    double a1 = 0, a2 = 0, a3 = 0;
    for (int i = w.first; i <= w.last; ++i) {
      const double wi = w.weight[i];
      const auto at = static_cast<std::size_t>(i - w.first);
      const float r1 = r1v[at], t1 = t1v[at], r1b = r1bv[at], r2 = r2v[at], t2 = t2v[at], r2b = r2bv[at],
                  r3 = r3v[at], t3 = t3v[at];
      const double pa1 = 1.0 - r1 - t1, pa1b = 1.0 - r1b - t1, pa2 = 1.0 - r2 - t2, pa2b = 1.0 - r2b - t2;
      if (n == 1) {
        const double D = 1.0 / (1.0 - static_cast<double>(r1b) * r2);
        a2 += wi * pa2 * t1 * D;
        a1 += wi * (pa1 + pa1b * t1 * r2 * D);
      } else {
        const double pa3 = 1.0 - r3 - t3;
        const double D = (1.0 - static_cast<double>(r1b) * r2) * (1.0 - static_cast<double>(r2b) * r3) -
                         static_cast<double>(t2) * t2 * r1b * r3;
        a3 += wi * t1 * t2 * pa3 / D;
        a2 += wi * t1 * (pa2 * (1.0 - static_cast<double>(r2b) * r3) + t2 * pa2b * r3) / D;
        a1 += wi * (pa1 + t1 * pa1b * (r2 * (1.0 - static_cast<double>(r2b) * r3) + static_cast<double>(t2) * t2 * r3) / D);
      }
    }
    ae_u[1] = static_cast<float>(a1);
    ae_u[2] = static_cast<float>(a2);
    ae_u[3] = static_cast<float>(a3);
    if (n == 1)
      qi = ((ae_u[1] + ae_u[2]) / he + ae_u[2] / lambda_gap[1]) / (1.0f / hi + 1.0f / he + 1.0f / lambda_gap[1]);
    else
      qi = ((ae_u[1] + ae_u[2] + ae_u[3]) / he + (ae_u[2] + ae_u[3]) / lambda_gap[1] + ae_u[3] / lambda_gap[2]) /
           (1.0f / hi + 1.0f / he + 1.0f / lambda_gap[1] + 1.0f / lambda_gap[2]);
  }
  labels();
  if (!std::isfinite(qi)) {
    fail("the secondary heat transfer factor is undefined.");
    return;
  }
  thevalue = t_e + qi;
  valid_result = true;
}

// ===========================================================================
// "g": simple g-value with a given gap conductance
// ===========================================================================

g::g() { type_spec = "g"; }

void g::compute() {
  // DIN 67507 weights. Single pane: g = tau + (1 - rho - tau) 8/31.
  // Double glazing (one gas layer): pane 1 (exterior) R1, T1 and R1' (from
  // the gap), pane 2 R2, T2 (from the gap), D = 1/(1 - R1' R2):
  //   a2 = sum (1 - R2 - T2) w T1 D,  a1 = sum ((1 - R1 - T1) + (1 - R1' - T1) T1 R2 D) w,
  //   qi = ((a1 + a2)/he + a2/Lambda) / (1/Lambda + 1/hi + 1/he),  g = tau + qi.
  // More gas layers: 0.
  valid_result = false;
  if (!the_spectrum_object) return;
  iq_layer_stack* stack = the_spectrum_object->layer_stack();
  if (!stack) return;
  stack->clear_flip_stack();
  if (!spec_list || spec_list->configuration_still_ok())
    if (!stack->prepare_layer_list_new() && spec_list) spec_list->set_configuration_still_ok(false);
  const spectral_weights w = weights_of(tables(), weighting_table::solar_din67507);
  float tau = 0.0f, rho = 0.0f;
  std::vector<float> grid_r(static_cast<std::size_t>(std::max(0, w.count()))), grid_t(grid_r.size());
  stack->compute_r_t_grid({w.wavenumber + w.first, grid_r.size()}, 0.0f, 0, grid_r.data(), grid_t.data());
  for (int i = w.first; i <= w.last; ++i) {
    tau += grid_t[static_cast<std::size_t>(i - w.first)] * w.weight[i];
    rho += grid_r[static_cast<std::size_t>(i - w.first)] * w.weight[i];
  }
  int gases = 0, gap = -1;
  bool gap_is_thick = true;
  for (int j = 1; j + 1 < stack->layer_count(); ++j) {
    const iq_layer_stack::layer_entry e = stack->layer(j);
    if (e.simple && e.gas) {
      ++gases;
      gap = e.thick_index;
      gap_is_thick = e.thick_index >= 0;
    }
  }
  if (gases == 0) {
    thevalue = tau + (1.0f - rho - tau) * 8.0f / 31.0f;
    valid_result = true;
    return;
  }
  if (gases >= 2) {
    thevalue = 0.0f;
    valid_result = true;
    return;
  }
  if (!gap_is_thick) {
    message_board_message(type_spec + ": the gas layer of the glazing is not a thick layer - no g-value.");
    return;
  }
  if (!(delta > 0.0f)) {
    message_board_message(type_spec + ": the thermal conductance Delta must be above 0 - no g-value.");
    return;
  }
  const int last = stack->interface_count() - 1;
  // the exterior pane from outside and from the gap, the room pane from the gap, over the whole grid
  const std::span<const float> grid{w.wavenumber + w.first, grid_r.size()};
  std::vector<float> r1v(grid.size()), t1v(grid.size()), r1bv(grid.size()), txv(grid.size()), r2v(grid.size()),
      t2v(grid.size());
  stack->compute_partial_r_t_grid(gap + 1, last, grid, 0.0f, 0, r1v.data(), t1v.data());
  stack->compute_partial_r_t_grid(gap + 1, last, grid, 180.0f, 0, r1bv.data(), txv.data());
  stack->compute_partial_r_t_grid(0, gap, grid, 0.0f, 0, r2v.data(), t2v.data());
  float a1 = 0.0f, a2 = 0.0f;
  for (int i = w.first; i <= w.last; ++i) {
    const float wi = w.weight[i];
    const auto at = static_cast<std::size_t>(i - w.first);
    const float r1 = r1v[at], t1 = t1v[at], r1b = r1bv[at], r2 = r2v[at], t2 = t2v[at];
    const float D = 1.0f / (1.0f - r1b * r2);
    a2 += (1.0f - r2 - t2) * wi * t1 * D;
    a1 += ((1.0f - r1 - t1) + (1.0f - r1b - t1) * t1 * r2 * D) * wi;
  }
  const float qi = ((a1 + a2) / he + a2 / delta) / (1.0f / delta + 1.0f / hi + 1.0f / he);
  if (!std::isfinite(qi)) return;
  thevalue = tau + qi;
  valid_result = true;
}

void g::edit() {
  integral_quantity::edit();
  if (edit_cancelled) return;
  // A conductance of 0 or below would divide by zero in the double glazing.
  if (auto v = ask_single("Thermal conductance", "Enter thermal conductance Delta:", single_to_string(delta, 8, 4),
                          {.minimum = 0.0, .minimum_excluded = true}))
    delta = *v;
}

void g::store_config(object_stream& s) {
  store_root(s);
  s.write_f32(delta);
  if (generation_above(program_object_version, 3.0L)) {
    s.write_f32(hi);
    s.write_f32(he);
  }
}

void g::load_config(object_stream& s) {
  load_root(s);
  delta = s.read_f32();
  hi = 8.0f;
  he = 23.0f;
  if (generation_above(file_object_version, 3.0L)) {
    hi = s.read_f32();
    he = s.read_f32();
  }
}
