#pragma once
// Gas fillings of the gaps between glass panes ("Gas"). Optically a gas is
// the vacuum (eps = 1); what it adds is its composition (volume percentages
// of air, argon, SF6, krypton, xenon and one user-defined gas) and the
// thermal properties of the mixture that the glazing thermal model needs.
//
// Four ways to the properties:
//   ISO 15099     pure-gas correlations of air, argon, krypton and xenon
//                 with the standard's mixing rules (SF6 and the user gas
//                 take no part)
//   NFRC          polynomials in the volume fractions at 273.15 K with
//                 linear slopes; one set without SF6 (air, argon, krypton)
//                 and one with SF6 (argon-SF6)
//   ISO 52022-3   linear laws per gas around 293 K, percentage-weighted
//   table         values at -10, 0, 10 and 20 C, interpolated piecewise
//                 linearly; the gas dialog fills the material's own
//                 property fields from it
// Every routine takes the absolute temperature T in K and returns SI units
// (kg/m^3, kg/(m s), W/(m K), J/(kg K)); only the table works in C.
// Intermediate sums are rounded to Single at each step, as stored results
// were always computed.
//
// Stored after the dielectric-function part, from generation 2.77 on:
//   c_air c_argon c_sf6 c_krypton c_xenon c_userdefined
//   user_thermal_conductivity user_specific_heat user_density
//   user_dynamic_viscosity temperature            (eleven Singles)
// A stream older than 2.77 keeps the defaults and warns. A save for a
// generation below 2.77 cannot hold the composition and is refused.

#include <functional>
#include <string>

#include "optical_constants/vacuum.h"

class type_registry;

// ---------------------------------------------------------------------------
// The composition and the user-defined gas.
// ---------------------------------------------------------------------------

struct gas_mixture {
  float c_air = 0.0f;  // % by volume
  float c_argon = 100.0f;
  float c_sf6 = 0.0f;
  float c_krypton = 0.0f;
  float c_xenon = 0.0f;
  float c_userdefined = 0.0f;
  float user_thermal_conductivity = 0.01734f;  // W/(m K)
  float user_specific_heat = 519.0f;           // J/(kg K)
  float user_density = 1.64f;                  // kg/m^3
  float user_dynamic_viscosity = 2.228e-5f;    // kg/(m s)
};

// Scales the six percentages (SF6 and the user gas included) so that they
// add up to 100; false, and nothing changed, when their sum is <= 0.
bool normalize_volume_fractions(gas_mixture& g);

// ----- ISO 15099 -----
// M_mix = (28.97 c_air + 39.948 c_argon + 83.8 c_krypton + 131.3 c_xenon)/100, kg/kmol.
float iso15099_molecular_mass(const gas_mixture& g);
float iso15099_density(const gas_mixture& g, float T);
float iso15099_dynamic_viscosity(const gas_mixture& g, float T);
float iso15099_thermal_conductivity(const gas_mixture& g, float T);
// 0 when none of air, argon, krypton and xenon is present (no molar mass).
float iso15099_specific_heat_capacity(const gas_mixture& g, float T);

// ----- NFRC (0 when the set chosen by the SF6 fraction does not cover the mixture) -----
float nfrc_density(const gas_mixture& g, float T);
float nfrc_dynamic_viscosity(const gas_mixture& g, float T);
float nfrc_thermal_conductivity(const gas_mixture& g, float T);
float nfrc_prandtl(const gas_mixture& g, float T);

// ----- ISO 52022-3 (the user-defined gas takes no part) -----
float iso52022_density(const gas_mixture& g, float T);
float iso52022_dynamic_viscosity(const gas_mixture& g, float T);
float iso52022_thermal_conductivity(const gas_mixture& g, float T);
float iso52022_specific_heat_capacity(const gas_mixture& g, float T);  // T is not used

// ----- table at -10, 0, 10, 20 C -----
// Piecewise linear through the four table values (20, 10, 0, -10 C in this
// order); the end segments are extended outside -10 .. 20 C.
float get_temperature_dependent_value(float t_celsius, const float values_20_10_0_m10[4]);

struct gas_properties {
  float thermal_conductivity = 0.0f;  // W/(m K)
  float specific_heat = 0.0f;         // J/(kg K)
  float density = 0.0f;               // kg/m^3
  float dynamic_viscosity = 0.0f;     // kg/(m s)
};
// The percentage-weighted table values at t (C) plus the user-defined gas.
gas_properties compute_values(const gas_mixture& g, float t_celsius);

// ---------------------------------------------------------------------------
// The gas dialog without its window: the edits as texts, the copy of the
// fields it works on, and the computation behind "Update properties" and
// "OK". The window (installed through set_gas_dialog_handler) only shows
// these texts and calls compute.
// ---------------------------------------------------------------------------

class Tgas_property_dialog {
 public:
  // Captions (through the word table, English as default).
  static constexpr const char* caption = "Gas properties";

  // The fields the dialog works on.
  gas_mixture mixture;
  float temperature = 20.0f;  // C
  gas_properties results;
  std::string name;

  // The edits' texts, in the units the dialog shows.
  std::string temperature_text;  // C, no decimals
  std::string fraction_text[6];  // air, argon, SF6, krypton, xenon, user-defined; %, one decimal
  std::string user_density_text;                 // kg/m^3
  std::string user_dynamic_viscosity_text;       // 1e-5 kg/(m s)
  std::string user_thermal_conductivity_text;    // 1e-2 W/(m K)
  std::string user_specific_heat_text;           // 1e3 J/(kg K)
  // The four result labels ("---" until computed).
  std::string result_text[4] = {"---", "---", "---", "---"};  // density, viscosity, conductivity, heat

  // Reduced layout (Tgas_property_dialog2): SF6, user gas and name hidden.
  bool reduced = false;
  bool temperature_enabled = true;

  // Fields to edits.
  void parameters_to_controls();
  // Edits to fields (stops at the first text that does not parse; values
  // read before it stay), normalise, evaluate the table, fields back to the
  // edits. Failures show "Volume fractions wrong!" (for the fractions) and
  // "Error in gas parameters - check values and try again!".
  bool compute();
};

// The window of the dialog: shows it modally and returns true for OK. A
// window's OK runs compute before it closes. Without a handler (tests,
// hidden engines) no dialog runs and the answer is Cancel.
using gas_dialog_handler = std::function<bool(Tgas_property_dialog& dialog)>;
void set_gas_dialog_handler(gas_dialog_handler handler);

// ---------------------------------------------------------------------------
// The gas material.
// ---------------------------------------------------------------------------

inline constexpr const char* type_name_gas = "Gas";
inline constexpr long double gate_gas_composition = 2.77L;

class nv_gas : public nv_vacuum {
 public:
  explicit nv_gas(std::string name = "Gas");

  // ----- fields, in stored order -----
  float c_air = 0.0f;
  float c_argon = 100.0f;
  float c_sf6 = 0.0f;
  float c_krypton = 0.0f;
  float c_xenon = 0.0f;
  float c_userdefined = 0.0f;
  float user_thermal_conductivity = 0.01734f;
  float user_specific_heat = 519.0f;
  float user_density = 1.64f;
  float user_dynamic_viscosity = 2.228e-5f;
  float temperature = 20.0f;  // C, for the dialog's table evaluation
  int dialog_option = 1;      // 1 full dialog, 2 reduced, 3 reduced without temperature (not stored)

  gas_mixture mixture() const;
  void set_mixture(const gas_mixture& g);
  bool normalize_volume_fractions();

  float iso15099_molecular_mass() const { return ::iso15099_molecular_mass(mixture()); }
  float iso15099_density(float T) const { return ::iso15099_density(mixture(), T); }
  float iso15099_dynamic_viscosity(float T) const { return ::iso15099_dynamic_viscosity(mixture(), T); }
  float iso15099_thermal_conductivity(float T) const { return ::iso15099_thermal_conductivity(mixture(), T); }
  float iso15099_specific_heat_capacity(float T) const { return ::iso15099_specific_heat_capacity(mixture(), T); }
  float nfrc_density(float T) const { return ::nfrc_density(mixture(), T); }
  float nfrc_dynamic_viscosity(float T) const { return ::nfrc_dynamic_viscosity(mixture(), T); }
  float nfrc_thermal_conductivity(float T) const { return ::nfrc_thermal_conductivity(mixture(), T); }
  float nfrc_prandtl(float T) const { return ::nfrc_prandtl(mixture(), T); }
  float iso52022_density(float T) const { return ::iso52022_density(mixture(), T); }
  float iso52022_dynamic_viscosity(float T) const { return ::iso52022_dynamic_viscosity(mixture(), T); }
  float iso52022_thermal_conductivity(float T) const { return ::iso52022_thermal_conductivity(mixture(), T); }
  float iso52022_specific_heat_capacity(float T) const { return ::iso52022_specific_heat_capacity(mixture(), T); }

  // Shows the gas dialog; true when accepted (name, composition and the
  // four table results then go into the material).
  bool edit_gas_properties();

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void show() override {}  // a gas has no window of its own
  void update_plot() override;
};

// Adds "Gas" to the material list's family.
void register_gas_types(type_registry& registry);
