#include "integral_quantities/int_quant_thermal.h"

#include "core/generations.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"

u::u(const char* type_name) {
  type_spec = type_name;
  initialize_eps();
}

void u::initialize_eps() {
  eps.fill(0.837f);
  compute_eps.fill(true);
}

void u::store_config(object_stream& s) {
  store_root(s);
  const float gen = program_object_version;
  s.write_f32(ti);
  s.write_f32(ta);
  for (std::size_t i = 1; i <= 4; ++i) s.write_f32(eps[i]);
  for (std::size_t i = 1; i <= 4; ++i) s.write_bool(compute_eps[i]);
  if (generation_above(gen, 3.0L)) {
    s.write_f32(hi);
    s.write_f32(he);
  }
  if (generation_above(gen, 3.01L)) s.write_bool(flag_kelvin);
  if (generation_above(gen, 3.17L)) s.write_f32(tilt_angle);
  if (generation_above(gen, 3.29L)) {
    s.write_bool(take_emissivity_settings_from_spectrum);
    for (float e : eps) s.write_f32(e);
    for (bool c : compute_eps) s.write_bool(c);
  }
  if (generation_above(gen, 3.33L)) s.write_bool(use_inside_emissivity);
  if (generation_above(gen, 3.54L)) s.write_bool(hi_he_2011);
  if (generation_above(gen, 4.07L)) save_string_to_stream(tilt_angle_formula, s);
}

void u::load_config(object_stream& s) {
  load_root(s);
  const float gen = file_object_version;
  ti = s.read_f32();
  ta = s.read_f32();
  for (std::size_t i = 1; i <= 4; ++i) eps[i] = s.read_f32();
  for (std::size_t i = 1; i <= 4; ++i) compute_eps[i] = s.read_bool();
  hi = 8.0f;
  he = 23.0f;
  if (generation_above(gen, 3.0L)) {
    hi = s.read_f32();
    he = s.read_f32();
  }
  flag_kelvin = generation_above(gen, 3.01L) ? s.read_bool() : true;
  tilt_angle = generation_above(gen, 3.17L) ? s.read_f32() : 90.0f;
  take_emissivity_settings_from_spectrum = false;
  if (generation_above(gen, 3.29L)) {
    take_emissivity_settings_from_spectrum = s.read_bool();
    for (float& e : eps) e = s.read_f32();
    for (std::size_t i = 0; i < compute_eps.size(); ++i) compute_eps[i] = s.read_bool();
  }
  use_inside_emissivity = generation_above(gen, 3.33L) ? s.read_bool() : false;
  hi_he_2011 = generation_above(gen, 3.54L) ? s.read_bool() : true;
  tilt_angle_formula.clear();
  if (generation_above(gen, 4.07L)) load_string_from_stream(tilt_angle_formula, s);
}

g_en410::g_en410(const char* type_name, float hi_value, float he_value) : u(type_name) {
  hi = hi_value;
  he = he_value;
}

first_pane_temperature::first_pane_temperature(const char* type_name) : g_en410(type_name, 8.0f, 23.0f) {
  required_object_generation = 2.99f;
}

void first_pane_temperature::store_config(object_stream& s) {
  u::store_config(s);
  s.write_f32(input_power);
}

void first_pane_temperature::load_config(object_stream& s) {
  u::load_config(s);
  input_power = s.read_f32();
}

nfrc_ufactor::nfrc_ufactor(const char* type_name, float ti_value, float ta_value, float solar, float generation)
    : u(type_name) {
  ti = ti_value;
  ta = ta_value;
  solar_power = solar;
  required_object_generation = generation;
}

void nfrc_ufactor::store_config(object_stream& s) {
  u::store_config(s);
  if (generation_above(program_object_version, 4.2L)) s.write_f32(delta_t_iteration);
}

void nfrc_ufactor::load_config(object_stream& s) {
  u::load_config(s);
  delta_t_iteration = generation_above(file_object_version, 4.2L) ? s.read_f32() : 0.0001f;
}

g_tot_ISO52022_3::g_tot_ISO52022_3(const char* type_name, float ti_value, float ta_value, float hci, float hce,
                                   float solar, float generation)
    : nfrc_shgc(type_name, ti_value, ta_value, solar, generation), h_c_i(hci), h_c_e(hce) {}

pane_1_temperature_ISO52022_3::pane_1_temperature_ISO52022_3(const char* type_name)
    : g_tot_ISO52022_3(type_name, 293.0f, 278.0f, 3.6f, 18.0f, 300.0f, 4.67f) {}

g::g() { type_spec = "g"; }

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
