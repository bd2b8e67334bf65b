#pragma once
// The thermal settings of a U value in an object stream, as the U-value
// quantities and the spectra that carry a U value store them; generation g
// is the writer's program_object_version or the reader's
// file_object_version, the gates are "above":
//   ti, ta f32 | eps[1..4] f32 | compute_eps[1..4] u8 | >3.0: hi, he f32
//   | >3.01: flag_kelvin u8 | >3.17: tilt_angle f32
//   | >3.29: take_emissivity_settings_from_spectrum u8, every eps f32, every compute_eps u8
//   | >3.33: use_inside_emissivity u8 | >3.54: hi_he_2011 u8 | >4.07: tilt_angle_formula
// A generation below a gate reads its fields' defaults: hi 8 and he 23,
// Kelvin, a vertical pane (90 degrees), no settings from the spectrum, no
// inside emissivity, the 2011 film coefficients and no tilt formula.
// `Settings` has the members named above (eps and compute_eps indexable
// from 1 to 4).

#include <string>

#include "core/generations.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"

template <class Settings>
void store_u_value_settings(const Settings& t, object_stream& s, float g) {
  s.write_f32(t.ti);
  s.write_f32(t.ta);
  for (std::size_t i = 1; i <= 4; ++i) s.write_f32(t.eps[i]);
  for (std::size_t i = 1; i <= 4; ++i) s.write_bool(t.compute_eps[i]);
  if (generation_above(g, 3.0L)) {
    s.write_f32(t.hi);
    s.write_f32(t.he);
  }
  if (generation_above(g, 3.01L)) s.write_bool(t.flag_kelvin);
  if (generation_above(g, 3.17L)) s.write_f32(t.tilt_angle);
  if (generation_above(g, 3.29L)) {
    s.write_bool(t.take_emissivity_settings_from_spectrum);
    for (float e : t.eps) s.write_f32(e);
    for (bool c : t.compute_eps) s.write_bool(c);
  }
  if (generation_above(g, 3.33L)) s.write_bool(t.use_inside_emissivity);
  if (generation_above(g, 3.54L)) s.write_bool(t.hi_he_2011);
  if (generation_above(g, 4.07L)) save_string_to_stream(t.tilt_angle_formula, s);
}

// `read_text` reads the tilt formula (the caller's rule for a stream that
// has ended there).
template <class Settings>
void load_u_value_settings(Settings& t, object_stream& s, float g, std::string (*read_text)(object_stream&)) {
  t.ti = s.read_f32();
  t.ta = s.read_f32();
  for (std::size_t i = 1; i <= 4; ++i) t.eps[i] = s.read_f32();
  for (std::size_t i = 1; i <= 4; ++i) t.compute_eps[i] = s.read_bool();
  t.hi = 8.0f;
  t.he = 23.0f;
  if (generation_above(g, 3.0L)) {
    t.hi = s.read_f32();
    t.he = s.read_f32();
  }
  t.flag_kelvin = generation_above(g, 3.01L) ? s.read_bool() : true;
  t.tilt_angle = generation_above(g, 3.17L) ? s.read_f32() : 90.0f;
  t.take_emissivity_settings_from_spectrum = false;
  if (generation_above(g, 3.29L)) {
    t.take_emissivity_settings_from_spectrum = s.read_bool();
    for (float& e : t.eps) e = s.read_f32();
    for (std::size_t i = 0; i < t.compute_eps.size(); ++i) t.compute_eps[i] = s.read_bool();
  }
  t.use_inside_emissivity = generation_above(g, 3.33L) ? s.read_bool() : false;
  t.hi_he_2011 = generation_above(g, 3.54L) ? s.read_bool() : true;
  t.tilt_angle_formula = generation_above(g, 4.07L) ? read_text(s) : std::string();
}
