#include "acquisition/sensor_actuator_helpers.h"

#include <algorithm>

#include "core/generations.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"

int int_item(const std::string& command, int i) {
  std::int32_t v = 0;
  if (!integer_from_string(trim(item_from_string_comma(command, i)), v)) return 0;
  return v;
}

std::string rest_after(const std::string& command, std::size_t n) {
  const std::string t = trim(command);
  std::string rest = trim(t.substr(std::min(n, t.size())));
  if (!rest.empty() && rest.front() == ',') rest = trim(rest.substr(1));
  return rest;
}

std::int32_t int_after(const std::string& command, std::size_t n) {
  std::int32_t v = 0;
  if (!integer_from_string(rest_after(command, n), v)) return 0;
  return v;
}

float float_after(const std::string& command, std::size_t n) {
  float v = 0;
  if (!number_from_string(rest_after(command, n), v)) return 0.0f;
  return v;
}

void store_shutter_layout(const Tshutter_control& w, object_stream& s) {
  save_string_to_stream(w.host, s);
  save_string_to_stream(w.uid, s);
  for (std::int32_t v : {w.port, w.channel, w.shutter_open_position, w.shutter_closed_position, w.shutter_speed,
                         w.shutter_acceleration})
    s.write_i32(v);
  if (generation_above(program_object_version, 4.16L)) {
    s.write_i32(w.pulse_width);
    s.write_i32(w.pulse_width_delta);
  }
}

void load_shutter_layout(Tshutter_control& w, object_stream& s) {
  w.host = load_string_from_stream(s);
  w.uid = load_string_from_stream(s);
  for (std::int32_t* v : {&w.port, &w.channel, &w.shutter_open_position, &w.shutter_closed_position,
                          &w.shutter_speed, &w.shutter_acceleration})
    *v = s.read_i32();
  if (generation_above(file_object_version, 4.16L)) {
    w.pulse_width = s.read_i32();
    w.pulse_width_delta = s.read_i32();
  } else {
    w.pulse_width = 1000;
    w.pulse_width_delta = 10;
  }
}

std::vector<panel_field> connection_fields(Tshutter_control& w) {
  return {panel_field{"Host", &w.host}, panel_field{"UID", &w.uid}, panel_field{"Port", nullptr, &w.port}};
}
