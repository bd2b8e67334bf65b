#include "optical_constants/gas.h"

#include <cmath>

#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/physical_constants.h"
#include "core/text_routines.h"
#include "core/type_registry.h"
#include "optical_constants/material_list.h"

namespace {

// ---------------------------------------------------------------------------
// ISO 15099 pure-gas data: molar mass M (kg/kmol) and the linear laws
//   mu = a_mu + b_mu T (kg/(m s)), lambda = a_l + b_l T (W/(m K)),
//   cp = a_cp + b_cp T (J/(kg K)), T in K.
// ---------------------------------------------------------------------------
struct iso15099_gas {
  float M, a_mu, b_mu, a_l, b_l, a_cp, b_cp;
};
constexpr iso15099_gas iso_air{28.97f, 3.723e-6f, 4.94e-8f, 0.002837f, 7.76e-5f, 1002.737f, 1.2324e-2f};
constexpr iso15099_gas iso_argon{39.948f, 3.379e-6f, 6.451e-8f, 0.002285f, 5.149e-5f, 521.9285f, 0.0f};
constexpr iso15099_gas iso_krypton{83.8f, 2.213e-6f, 7.777e-8f, 0.0009433f, 2.826e-5f, 248.0907f, 0.0f};
constexpr iso15099_gas iso_xenon{131.3f, 1.069e-6f, 7.414e-8f, 0.0004538f, 1.723e-5f, 158.3397f, 0.0f};

// The gases that take part (fraction > 0), in the order air, argon,
// krypton, xenon, with their values at T.
struct taking_part {
  int n = 0;
  float M[4], mu[4], lambda[4], x[4];
};

taking_part iso15099_gases(const gas_mixture& g, float T) {
  taking_part p;
  const float c[4] = {g.c_air, g.c_argon, g.c_krypton, g.c_xenon};
  const iso15099_gas* d[4] = {&iso_air, &iso_argon, &iso_krypton, &iso_xenon};
  for (int k = 0; k < 4; ++k) {
    if (!(c[k] > 0.0f)) continue;
    p.M[p.n] = d[k]->M;
    p.mu[p.n] = d[k]->a_mu + d[k]->b_mu * T;
    p.lambda[p.n] = d[k]->a_l + d[k]->b_l * T;
    p.x[p.n] = c[k] / 100.0f;
    ++p.n;
  }
  return p;
}

// a^(1/4) and sqrt(a) formed as exp(ln(a)/4) and exp(ln(a)/2).
double fourth_root(double a) { return std::exp(std::log(a) / 4.0); }
double root(double a) { return std::exp(std::log(a) / 2.0); }

// (1 + sqrt(a_i/a_j) r)^2 / sqrt(8 (1 + M_i/M_j)), with r the quarter power
// of a molar-mass ratio: the common shape of the ISO 15099 mixing factors.
float mixing_factor(float a_i, float a_j, double r, float M_i, float M_j) {
  const double s = 1.0 + root(static_cast<double>(a_i) / a_j) * r;
  return static_cast<float>(s * s / root(8.0 * (1.0 + static_cast<double>(M_i) / M_j)));
}

// Universal gas constant in J/(kmol K) as the translational conductivity
// uses it: lambda' = (15/4) R mu / M.
constexpr double R_kmol = 8314.4621;

// ---------------------------------------------------------------------------
// NFRC coefficient sets.
// ---------------------------------------------------------------------------
struct nfrc_row {  // constant, x_air, x_air^2, x_argon, x_argon^2, x_krypton, x_krypton^2, divisor
  float c0, a1, a2, r1, r2, k1, k2, divisor;
};
// Without SF6: k, dk/dT, mu, dmu/dT, rho, drho/dT, Pr, dPr/dT.
constexpr nfrc_row nfrc_plain[8] = {
    {0.857f, 1.438f, 0.0957f, 0.897f, -0.097f, -0.272f, 0.282f, 100.0f},
    {2.123f, 4.969f, -0.235f, 2.723f, 0.406f, 0.813f, -0.157f, 1e5f},
    {1.061f, 0.855f, -0.166f, 0.958f, 0.131f, 1.58f, -0.335f, 1e5f},
    {0.28f, 0.28f, -0.066f, 0.341f, 0.046f, 0.676f, -0.17f, 1e7f},
    {0.0f, 1.29f, 0.0f, 1.78f, 0.0f, 3.74f, 0.0f, 1.0f},
    {0.0f, -4.4f, 0.0f, -6.0f, 0.0f, -13.7f, 0.0f, 1000.0f},
    {0.0f, 0.72f, 0.0f, 0.68f, 0.0f, 0.66f, 0.0f, 1.0f},
    {0.0f, 1.8f, 0.0f, 0.66f, 0.0f, 0.02f, 0.0f, 1000.0f},
};
struct nfrc_sf6_row {  // c0 + c1 x + c2 x^2, divided by divisor; x = x_argon
  float c0, c1, c2, divisor;
};
constexpr nfrc_sf6_row nfrc_sf6[8] = {
    {1.303f, 0.153f, 0.212f, 100.0f}, {7.1f, -2.1f, 0.0f, 1e5f},  {1.417f, 0.197f, 0.52f, 1e5f},
    {0.4f, 0.2f, 0.0f, 1e7f},          {6.6f, -4.9f, 0.0f, 1.0f}, {-24.0f, 18.0f, 0.0f, 1000.0f},
    {0.69f, -0.01f, 0.0f, 1.0f},       {2.7f, -2.03f, 0.0f, 1000.0f},
};

enum nfrc_quantity { nfrc_k = 0, nfrc_mu = 2, nfrc_rho = 4, nfrc_pr = 6 };

// P(T) = P(273.15 K) + (T - 273.15) dP/dT for the set the SF6 fraction
// chooses; 0 when that set does not cover the mixture.
float nfrc_value(const gas_mixture& g, nfrc_quantity q, float T) {
  const float dT = T - kelvin_at_zero_celsius_f;
  if (g.c_sf6 == 0.0f) {
    if (g.c_xenon != 0.0f || g.c_userdefined != 0.0f) return 0.0f;
    const float xa = g.c_air / 100.0f, xr = g.c_argon / 100.0f, xk = g.c_krypton / 100.0f;
    auto poly = [&](const nfrc_row& r) {
      float s = r.c0;
      s = s + r.a1 * xa;
      s = s + r.a2 * xa * xa;
      s = s + r.r1 * xr;
      s = s + r.r2 * xr * xr;
      s = s + r.k1 * xk;
      s = s + r.k2 * xk * xk;
      return s / r.divisor;
    };
    return poly(nfrc_plain[q]) + dT * poly(nfrc_plain[q + 1]);
  }
  if (g.c_air != 0.0f || g.c_krypton != 0.0f || g.c_xenon != 0.0f || g.c_userdefined != 0.0f) return 0.0f;
  const float x = g.c_argon / 100.0f;
  auto poly = [&](const nfrc_sf6_row& r) {
    float s = r.c0;
    s = s + r.c1 * x;
    s = s + r.c2 * x * x;
    return s / r.divisor;
  };
  return poly(nfrc_sf6[q]) + dT * poly(nfrc_sf6[q + 1]);
}

// ---------------------------------------------------------------------------
// ISO 52022-3: value at 293 K and slope per K, in the order air, SF6,
// argon, krypton, xenon. Units: rho kg/m^3, mu 1e-5 kg/(m s),
// lambda 1e-2 W/(m K), c 1e3 J/(kg K).
// ---------------------------------------------------------------------------
struct iso52022_gas {
  float rho, drho, mu, dmu, lambda, dlambda, c;
};
constexpr iso52022_gas iso52022_data[5] = {
    {1.189f, -0.0044f, 1.811f, 0.005f, 2.576f, 0.008f, 1.008f},    // air
    {6.118f, -0.0242f, 1.497f, 0.0038f, 1.354f, 0.0079f, 0.614f},  // SF6
    {1.64f, -0.006f, 2.228f, 0.0064f, 1.734f, 0.005f, 0.519f},     // argon
    {3.43f, -0.013f, 2.47f, 0.007f, 0.926f, 0.0026f, 0.245f},      // krypton
    {5.495f, -0.0209f, 2.299f, 0.0074f, 0.546f, 0.0017f, 0.161f},  // xenon
};

template <class Term>
float iso52022_sum(const gas_mixture& g, Term term) {
  const float c[5] = {g.c_air, g.c_sf6, g.c_argon, g.c_krypton, g.c_xenon};
  float s = 0.0f;
  for (int k = 0; k < 5; ++k) s = s + c[k] * term(iso52022_data[k]);
  return s / 100.0f;
}

// ---------------------------------------------------------------------------
// The table of the gas dialog: per gas the values at 20, 10, 0, -10 C.
// Units: density kg/m^3, viscosity 1e-5 kg/(m s), conductivity
// 1e-2 W/(m K), specific heat 1e3 J/(kg K) (one value).
// ---------------------------------------------------------------------------
struct table_gas {
  float density[4], viscosity[4], conductivity[4], heat;
};
constexpr table_gas table_data[5] = {
    {{1.189f, 1.232f, 1.277f, 1.326f}, {1.811f, 1.761f, 1.711f, 1.661f}, {2.576f, 2.496f, 2.416f, 2.336f}, 1.008f},
    {{1.64f, 1.699f, 1.762f, 1.829f}, {2.228f, 2.164f, 2.101f, 2.038f}, {1.734f, 1.684f, 1.634f, 1.584f}, 0.519f},
    {{6.118f, 6.36f, 6.602f, 6.844f}, {1.497f, 1.459f, 1.421f, 1.383f}, {1.354f, 1.275f, 1.197f, 1.119f}, 0.614f},
    {{3.43f, 3.56f, 3.69f, 3.832f}, {2.47f, 2.4f, 2.33f, 2.26f}, {0.926f, 0.9f, 0.87f, 0.842f}, 0.245f},
    {{5.495f, 5.689f, 5.897f, 6.121f}, {2.299f, 2.226f, 2.152f, 2.078f}, {0.546f, 0.529f, 0.512f, 0.494f}, 0.161f},
};

gas_dialog_handler& dialog_handler() {
  static gas_dialog_handler handler;
  return handler;
}

}  // namespace

// ---------------------------------------------------------------------------

bool normalize_volume_fractions(gas_mixture& g) {
  float* c[6] = {&g.c_air, &g.c_argon, &g.c_sf6, &g.c_krypton, &g.c_xenon, &g.c_userdefined};
  float sum = 0.0f;
  for (float* v : c) sum = sum + *v;
  if (!(sum > 0.0f)) return false;
  const float factor = 100.0f / sum;
  for (float* v : c) *v = *v * factor;
  return true;
}

float iso15099_molecular_mass(const gas_mixture& g) {
  float s = iso_air.M * g.c_air;
  s = s + iso_argon.M * g.c_argon;
  s = s + iso_krypton.M * g.c_krypton;
  s = s + iso_xenon.M * g.c_xenon;
  return s / 100.0f;
}

// rho = M_mix p / (T R), p = 101300 Pa, R = 8.3144621 J/(mol K), M in kg/mol.
float iso15099_density(const gas_mixture& g, float T) {
  const double m = iso15099_molecular_mass(g);
  return static_cast<float>(m * 101300.0 / T / 8.3144621 / 1000.0);
}

// cp_mix = sum_g c_g M_g cp_g(T) / M_mix / 100 (mass-weighted).
float iso15099_specific_heat_capacity(const gas_mixture& g, float T) {
  const float m = iso15099_molecular_mass(g);
  if (!(m > 0.0f)) return 0.0f;
  const float c[4] = {g.c_air, g.c_argon, g.c_krypton, g.c_xenon};
  const iso15099_gas* d[4] = {&iso_air, &iso_argon, &iso_krypton, &iso_xenon};
  float s = 0.0f;
  for (int k = 0; k < 4; ++k) s = s + c[k] * d[k]->M * (d[k]->a_cp + d[k]->b_cp * T);
  return s / m / 100.0f;
}

// mu_mix = sum_i mu_i / (1 + sum_{j != i} phi_ij x_j/x_i),
// phi_ij = (1 + sqrt(mu_i/mu_j) (M_j/M_i)^(1/4))^2 / sqrt(8 (1 + M_i/M_j)).
float iso15099_dynamic_viscosity(const gas_mixture& g, float T) {
  const taking_part p = iso15099_gases(g, T);
  float mix = 0.0f;
  for (int i = 0; i < p.n; ++i) {
    float denominator = 1.0f;
    for (int j = 0; j < p.n; ++j) {
      if (j == i) continue;
      const float phi = mixing_factor(p.mu[i], p.mu[j], fourth_root(static_cast<double>(p.M[j]) / p.M[i]), p.M[i],
                                      p.M[j]);
      denominator = denominator + phi * p.x[j] / p.x[i];
    }
    mix = mix + p.mu[i] / denominator;
  }
  return mix;
}

// lambda = lambda'_mix + lambda''_mix with the translational part
// lambda'_g = (15/4) R mu_g / M_g and the internal part lambda''_g = lambda_g - lambda'_g:
//   lambda'_mix  = sum_i lambda'_i  / (1 + sum_{j != i} psi_ij x_j/x_i)
//   lambda''_mix = sum_i lambda''_i / (1 + sum_{j != i} phi_ij x_j/x_i)
//   phi_ij = (1 + sqrt(lambda'_i/lambda'_j) (M_i/M_j)^(1/4))^2 / sqrt(8 (1 + M_i/M_j))
//   psi_ij = phi_ij (1 + 2.41 (M_i - M_j)(M_i - 0.142 M_j)/(M_i + M_j)^2).
float iso15099_thermal_conductivity(const gas_mixture& g, float T) {
  const taking_part p = iso15099_gases(g, T);
  float trans[4], internal[4];
  for (int i = 0; i < p.n; ++i) {
    trans[i] = static_cast<float>(3.75 * R_kmol * p.mu[i] / p.M[i]);
    internal[i] = p.lambda[i] - trans[i];
  }
  float mix_trans = 0.0f, mix_internal = 0.0f;
  for (int i = 0; i < p.n; ++i) {
    float den_trans = 1.0f, den_internal = 1.0f;
    for (int j = 0; j < p.n; ++j) {
      if (j == i) continue;
      const float phi = mixing_factor(trans[i], trans[j], fourth_root(static_cast<double>(p.M[i]) / p.M[j]), p.M[i],
                                      p.M[j]);
      const double sum_m = static_cast<double>(p.M[i]) + p.M[j];
      const float psi = static_cast<float>(
          phi * (1.0 + 2.41 * (static_cast<double>(p.M[i]) - p.M[j]) * (p.M[i] - 0.142 * p.M[j]) / (sum_m * sum_m)));
      den_trans = den_trans + psi * p.x[j] / p.x[i];
      den_internal = den_internal + phi * p.x[j] / p.x[i];
    }
    mix_trans = mix_trans + trans[i] / den_trans;
    mix_internal = mix_internal + internal[i] / den_internal;
  }
  return mix_trans + mix_internal;
}

float nfrc_density(const gas_mixture& g, float T) { return nfrc_value(g, nfrc_rho, T); }
float nfrc_dynamic_viscosity(const gas_mixture& g, float T) { return nfrc_value(g, nfrc_mu, T); }
float nfrc_thermal_conductivity(const gas_mixture& g, float T) { return nfrc_value(g, nfrc_k, T); }
float nfrc_prandtl(const gas_mixture& g, float T) { return nfrc_value(g, nfrc_pr, T); }

// P = sum_g c_g (P_g + s_g (T - 293)) / 100, then SI.
float iso52022_density(const gas_mixture& g, float T) {
  const float dT = T - 293.0f;
  return iso52022_sum(g, [&](const iso52022_gas& d) { return d.rho + d.drho * dT; });
}
float iso52022_dynamic_viscosity(const gas_mixture& g, float T) {
  const float dT = T - 293.0f;
  return iso52022_sum(g, [&](const iso52022_gas& d) { return d.mu + d.dmu * dT; }) / 1e5f;
}
float iso52022_thermal_conductivity(const gas_mixture& g, float T) {
  const float dT = T - 293.0f;
  return iso52022_sum(g, [&](const iso52022_gas& d) { return d.lambda + d.dlambda * dT; }) / 100.0f;
}
float iso52022_specific_heat_capacity(const gas_mixture& g, float /*T*/) {
  return iso52022_sum(g, [](const iso52022_gas& d) { return d.c; }) * 1000.0f;
}

// Line through the two table points of the segment that holds t:
// t < 0: -10 and 0 C; 0 <= t < 10: 0 and 10 C; t >= 10: 10 and 20 C.
float get_temperature_dependent_value(float t, const float v[4]) {
  // v[0] at 20 C, v[1] at 10 C, v[2] at 0 C, v[3] at -10 C.
  float t_low, y_low, y_high;
  if (t < 0.0f) {
    t_low = -10.0f, y_low = v[3], y_high = v[2];
  } else if (t < 10.0f) {
    t_low = 0.0f, y_low = v[2], y_high = v[1];
  } else {
    t_low = 10.0f, y_low = v[1], y_high = v[0];
  }
  return y_low + (t - t_low) / 10.0f * (y_high - y_low);
}

gas_properties compute_values(const gas_mixture& g, float t) {
  const float c[5] = {g.c_air, g.c_argon, g.c_sf6, g.c_krypton, g.c_xenon};
  float rho = 0.0f, mu = 0.0f, lambda = 0.0f, heat = 0.0f;
  for (int k = 0; k < 5; ++k) {
    rho = rho + c[k] * get_temperature_dependent_value(t, table_data[k].density);
    mu = mu + c[k] * get_temperature_dependent_value(t, table_data[k].viscosity);
    lambda = lambda + c[k] * get_temperature_dependent_value(t, table_data[k].conductivity);
    heat = heat + c[k] * table_data[k].heat;
  }
  rho = rho + g.c_userdefined * g.user_density;
  mu = mu + g.c_userdefined * (g.user_dynamic_viscosity * 1e5f);
  lambda = lambda + g.c_userdefined * (g.user_thermal_conductivity * 100.0f);
  heat = heat + g.c_userdefined * (g.user_specific_heat / 1000.0f);
  gas_properties r;
  r.density = rho / 100.0f;
  r.dynamic_viscosity = mu / 100.0f / 1e5f;
  r.thermal_conductivity = lambda / 100.0f / 100.0f;
  r.specific_heat = heat / 100.0f * 1000.0f;
  return r;
}

// ---------------------------------------------------------------------------
// The dialog
// ---------------------------------------------------------------------------

void Tgas_property_dialog::parameters_to_controls() {
  temperature_text = trim(single_to_string(temperature, 10, 0));
  const float c[6] = {mixture.c_air, mixture.c_argon, mixture.c_sf6,
                      mixture.c_krypton, mixture.c_xenon, mixture.c_userdefined};
  for (int k = 0; k < 6; ++k) fraction_text[k] = trim(single_to_string(c[k], 10, 1));
  user_density_text = trim(single_to_string(mixture.user_density, 10, 3));
  user_dynamic_viscosity_text = trim(single_to_string(mixture.user_dynamic_viscosity * 1e5f, 10, 3));
  user_thermal_conductivity_text = trim(single_to_string(mixture.user_thermal_conductivity * 100.0f, 10, 3));
  user_specific_heat_text = trim(single_to_string(mixture.user_specific_heat / 1000.0f, 10, 3));
}

bool Tgas_property_dialog::compute() {
  const std::string failure = "Error in gas parameters - check values and try again!";
  // Each accepted text goes straight into its field; the first one that
  // does not parse ends the reading.
  auto take = [](const std::string& text, float& field, float factor) {
    float v = 0.0f;
    if (!number_from_string(trim(text), v)) return false;
    field = v * factor;
    return true;
  };
  float* c[6] = {&mixture.c_air, &mixture.c_argon, &mixture.c_sf6,
                 &mixture.c_krypton, &mixture.c_xenon, &mixture.c_userdefined};
  bool ok = take(temperature_text, temperature, 1.0f);
  for (int k = 0; k < 6 && ok; ++k) ok = take(fraction_text[k], *c[k], 1.0f);
  ok = ok && take(user_density_text, mixture.user_density, 1.0f);
  ok = ok && take(user_dynamic_viscosity_text, mixture.user_dynamic_viscosity, 1e-5f);
  ok = ok && take(user_thermal_conductivity_text, mixture.user_thermal_conductivity, 0.01f);
  ok = ok && take(user_specific_heat_text, mixture.user_specific_heat, 1000.0f);
  if (!ok) {
    show_error_message(failure);
    return false;
  }
  if (!normalize_volume_fractions(mixture)) {
    show_error_message("Volume fractions wrong!");
    show_error_message(failure);
    return false;
  }
  results = compute_values(mixture, temperature);
  result_text[0] = trim(single_to_string(results.density, 10, 3));
  result_text[1] = trim(single_to_string(results.dynamic_viscosity * 1e5f, 10, 3));
  result_text[2] = trim(single_to_string(results.thermal_conductivity * 100.0f, 10, 3));
  result_text[3] = trim(single_to_string(results.specific_heat / 1000.0f, 10, 3));
  parameters_to_controls();
  return true;
}

void set_gas_dialog_handler(gas_dialog_handler handler) { dialog_handler() = std::move(handler); }

// ---------------------------------------------------------------------------
// The gas material
// ---------------------------------------------------------------------------

nv_gas::nv_gas(std::string name) : nv_vacuum(std::move(name)) {
  type_spec = type_name_gas;
  required_object_generation = 2.77f;
  thermal_conductivity = 0.01734f;
  specific_heat = 519.0f;
  density = 1.64f;
  dynamic_viscosity = 2.228e-5f;
}

gas_mixture nv_gas::mixture() const {
  gas_mixture g;
  g.c_air = c_air;
  g.c_argon = c_argon;
  g.c_sf6 = c_sf6;
  g.c_krypton = c_krypton;
  g.c_xenon = c_xenon;
  g.c_userdefined = c_userdefined;
  g.user_thermal_conductivity = user_thermal_conductivity;
  g.user_specific_heat = user_specific_heat;
  g.user_density = user_density;
  g.user_dynamic_viscosity = user_dynamic_viscosity;
  return g;
}

void nv_gas::set_mixture(const gas_mixture& g) {
  c_air = g.c_air;
  c_argon = g.c_argon;
  c_sf6 = g.c_sf6;
  c_krypton = g.c_krypton;
  c_xenon = g.c_xenon;
  c_userdefined = g.c_userdefined;
  user_thermal_conductivity = g.user_thermal_conductivity;
  user_specific_heat = g.user_specific_heat;
  user_density = g.user_density;
  user_dynamic_viscosity = g.user_dynamic_viscosity;
}

bool nv_gas::normalize_volume_fractions() {
  gas_mixture g = mixture();
  if (!::normalize_volume_fractions(g)) return false;
  set_mixture(g);
  return true;
}

bool nv_gas::edit_gas_properties() {
  Tgas_property_dialog dialog;
  dialog.reduced = dialog_option != 1;
  dialog.temperature_enabled = dialog_option != 3;
  dialog.name = object_name;
  dialog.mixture = mixture();
  dialog.temperature = temperature;
  dialog.parameters_to_controls();
  dialog.compute();
  const gas_dialog_handler& handler = dialog_handler();
  if (!handler || !handler(dialog)) return false;
  if (!dialog.reduced && dialog.name != object_name) change_name(dialog.name);
  set_mixture(dialog.mixture);
  temperature = dialog.temperature;
  thermal_conductivity = dialog.results.thermal_conductivity;
  specific_heat = dialog.results.specific_heat;
  density = dialog.results.density;
  dynamic_viscosity = dialog.results.dynamic_viscosity;
  data_changed = true;
  return true;
}

void nv_gas::store_config(object_stream& stream) {
  // A generation that cannot hold the composition would lose it without a
  // trace; such a save is refused instead (the whole file is not written).
  if (!generation_from(program_object_version, gate_gas_composition))
    throw stream_error("Warning: The gas object " + object_name + " could not be saved properly!");
  nv_vacuum::store_config(stream);
  const float v[11] = {c_air, c_argon, c_sf6, c_krypton, c_xenon, c_userdefined, user_thermal_conductivity,
                       user_specific_heat, user_density, user_dynamic_viscosity, temperature};
  for (float x : v) stream.write_f32(x);
}

void nv_gas::load_config(object_stream& stream) {
  // A stream that ends inside the gas block throws; the callers (object
  // files, lists) load into new objects or restore a snapshot, so the
  // material stays as it was.
  nv_vacuum::load_config(stream);
  if (!generation_from(file_object_version, gate_gas_composition)) {
    show_error_message("Warning: The gas object " + object_name + " could not be loaded properly!");
    return;
  }
  stream.require(11, 4, "gas composition");
  float v[11];
  for (float& x : v) x = stream.read_f32();
  c_air = v[0], c_argon = v[1], c_sf6 = v[2], c_krypton = v[3], c_xenon = v[4], c_userdefined = v[5];
  user_thermal_conductivity = v[6], user_specific_heat = v[7], user_density = v[8];
  user_dynamic_viscosity = v[9], temperature = v[10];
}

void nv_gas::update_plot() {
  recalc();
  nv_vacuum::update_plot();
}

void register_gas_types(type_registry& registry) {
  registry.add(material_family, type_name_gas, [](const std::string& name) -> std::unique_ptr<vexor_object> {
    return std::make_unique<nv_gas>(name);
  });
}
