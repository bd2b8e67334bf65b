#pragma once
// The stored settings of a positioning stage, written and read in one place
// for the stage drivers that keep them (the x-y table and the traverse).
//
// Stored after the device: home, dark, reference, user position Single |
// port index, speed, acceleration int32 | > 4.23: position range Single,
// colour sensor name, reference value, intensity threshold Single |
// > 4.24: glass factor, offset Single | > 4.5: OPC client object text |
// > 4.52: three OPC item names | > 4.62: search threshold Single.
// A file of an older generation gives the default of each field it lacks.

#include <string>

#include "core/generations.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"

// `Form` is a stage's control form with the fields named below.
template <typename Form>
void store_stage_settings(const Form& w, object_stream& s, float generation) {
  const float g = generation;
  for (float v : {w.home_position, w.dark_position, w.reference_position, w.user_position}) s.write_f32(v);
  s.write_i32(w.comm_port_index);
  s.write_i32(w.max_positioning_speed);
  s.write_i32(w.max_positioning_acceleration);
  if (generation_above(g, 4.23L)) {
    s.write_f32(w.position_range);
    save_string_to_stream(w.color_sensor_name, s);
    s.write_f32(w.position_reference_value);
    s.write_f32(w.sensor_intensity_threshold);
  }
  if (generation_above(g, 4.24L)) {
    s.write_f32(w.glass_position_mm_factor);
    s.write_f32(w.glass_position_mm_offset);
  }
  if (generation_above(g, 4.5L)) save_string_to_stream(w.opc_client_object, s);
  if (generation_above(g, 4.52L))
    for (const std::string* t : {&w.opc_tag_error_code, &w.opc_tag_position, &w.opc_tag_ready})
      save_string_to_stream(*t, s);
  if (generation_above(g, 4.62L)) s.write_f32(w.search_threshold);
}

template <typename Form>
void load_stage_settings(Form& w, object_stream& s, float generation) {
  const float g = generation;
  for (float* v : {&w.home_position, &w.dark_position, &w.reference_position, &w.user_position}) *v = s.read_f32();
  w.comm_port_index = s.read_i32();
  w.max_positioning_speed = s.read_i32();
  w.max_positioning_acceleration = s.read_i32();
  if (generation_above(g, 4.23L)) {
    w.position_range = s.read_f32();
    w.color_sensor_name = load_string_from_stream(s);
    w.position_reference_value = s.read_f32();
    w.sensor_intensity_threshold = s.read_f32();
  } else {
    w.position_range = 400000.0f;
    w.color_sensor_name = "cs";
    w.position_reference_value = 0.5f;
    w.sensor_intensity_threshold = 5000.0f;
  }
  if (generation_above(g, 4.24L)) {
    w.glass_position_mm_factor = s.read_f32();
    w.glass_position_mm_offset = s.read_f32();
  } else {
    w.glass_position_mm_factor = 0.00390625f;
    w.glass_position_mm_offset = 1000.0f;
  }
  w.opc_client_object = generation_above(g, 4.5L) ? load_string_from_stream(s) : std::string();
  if (generation_above(g, 4.52L)) {
    for (std::string* t : {&w.opc_tag_error_code, &w.opc_tag_position, &w.opc_tag_ready})
      *t = load_string_from_stream(s);
  } else {
    w.opc_tag_error_code.clear();
    w.opc_tag_position.clear();
    w.opc_tag_ready.clear();
  }
  if (generation_above(g, 4.62L)) w.search_threshold = s.read_f32();
}
