#pragma once
// The thermal quantities of a glazing (U-value by EN 673, g-values by EN 410,
// ISO 9050 and DIN 67507, pane temperatures, ISO 13837 total transmittances,
// NFRC / ISO 15099 and ISO 52022-3 values, the simple g-value) and the
// virtual tower, as far as the configuration needs them: their settings,
// defaults and stored records, so that every configuration holding them
// loads, stores and hands its climate and tilt settings on. Their
// computations give no result yet (valid_result stays false).
//
// Record of u (after the common record; gates "above"):
//   ti, ta f32 | eps[1..4] f32 | compute_eps[1..4] u8 | >3.0: hi, he f32
//   | >3.01: flag_kelvin u8 | >3.17: tilt_angle f32
//   | >3.29: take_emissivity_settings_from_spectrum u8, 103 eps f32, 103 compute_eps u8
//   | >3.33: use_inside_emissivity u8 | >3.54: hi_he_2011 u8 | >4.07: tilt_angle_formula
// Pane temperatures add input_power f32; the NFRC and ISO 52022-3 quantities
// add delta_t_iteration f32 above 4.2; "g" stores delta f32 and above 3.0 hi, he.

#include <array>

#include "integral_quantities/int_quant_unit.h"

class u : public integral_quantity {
 public:
  explicit u(const char* type_name = "U");
  float hi = 7.7f, he = 25.0f;
  float ti = 290.5f, ta = 275.5f;
  float tilt_angle = 90.0f;
  std::string tilt_angle_formula;
  bool flag_kelvin = true;
  std::array<float, 103> eps{};
  std::array<bool, 103> compute_eps{};
  bool take_emissivity_settings_from_spectrum = false;
  bool show_take_emi_button = true;
  bool use_inside_emissivity = false;
  bool hi_he_2011 = true;

  void compute() override { valid_result = false; }
  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;
  void initialize_eps();
};

// The g-value family, absorptances and ISO 13837 totals share the record of u.
class g_en410 : public u {
 public:
  explicit g_en410(const char* type_name = "g (EN 410)", float hi_value = 7.7f, float he_value = 25.0f);
};

// "Temperature 1st pane" .. "Temperature 6th pane".
class first_pane_temperature : public g_en410 {
 public:
  explicit first_pane_temperature(const char* type_name = "Temperature 1st pane");
  float input_power = 1200.0f;
  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;
};

// NFRC / ISO 15099 quantities.
class nfrc_ufactor : public u {
 public:
  nfrc_ufactor(const char* type_name, float ti_value, float ta_value, float solar, float generation);
  float delta_t_iteration = 0.0001f;
  float solar_power = 0.0f;
  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;
};

class nfrc_shgc : public nfrc_ufactor {
 public:
  using nfrc_ufactor::nfrc_ufactor;
};

// ISO 52022-3 quantities; the climate is not stored.
class g_tot_ISO52022_3 : public nfrc_shgc {
 public:
  g_tot_ISO52022_3(const char* type_name, float ti_value, float ta_value, float hci, float hce, float solar,
                   float generation);
  float h_c_i = 3.6f, h_c_e = 18.0f;
};

// "Temperature pane 1 (ISO52022)" .. "Temperature pane 6 (ISO52022)".
class pane_1_temperature_ISO52022_3 : public g_tot_ISO52022_3 {
 public:
  explicit pane_1_temperature_ISO52022_3(const char* type_name);
};

// "g": the simple g-value with a given gap conductance.
class g : public integral_quantity {
 public:
  g();
  float delta = 1.0f, hi = 8.0f, he = 23.0f;
  void compute() override { valid_result = false; }
  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;
};

// "Virtual tower": a rendered facade; gives no number and stores nothing of
// its own.
class tvirtual_tower_object : public integral_quantity {
 public:
  tvirtual_tower_object() { type_spec = "Virtual tower"; }
  void compute() override { valid_result = false; }
  bool gives_numerical_value() const override { return false; }
};
