#pragma once
// Function ids, command parsing and the stored connection layout shared by the devices of the sensor and actuator family.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "acquisition/sensor_actuator_devices.h"
#include "core/generations.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"

// Only the device files of this folder include it; each keeps its own copy.
namespace {

// Function ids of the modules.
namespace servo {
constexpr std::uint8_t enable = 1, disable = 2, set_position = 4, set_velocity = 7, set_acceleration = 10,
                       set_output_voltage = 12, set_pulse_width = 14, set_degree = 16, set_period = 18,
                       get_servo_current = 20, get_overall_current = 21;
}
namespace stepper {
constexpr std::uint8_t set_max_velocity = 1, set_speed_ramping = 4, set_current_position = 7,
                       get_current_position = 8, set_steps = 11, get_remaining_steps = 13, set_step_mode = 14,
                       set_motor_current = 22, enable = 24, disable = 25;
}
namespace colour {
constexpr std::uint8_t get_color = 1, light_on = 10, light_off = 11, set_config = 13, get_illuminance = 15;
}
namespace temperature {
constexpr std::uint8_t get_temperature = 1;
}
namespace relay {
constexpr std::uint8_t set_state = 1, get_state = 2;
}
namespace rgb_button {
constexpr std::uint8_t set_color = 1, get_color = 2, button_state_changed = 4;
}

// Item i (from 1) of a comma list as an integer, 0 when it is none.
inline int int_item(const std::string& command, int i) {
  std::int32_t v = 0;
  if (!integer_from_string(trim(item_from_string_comma(command, i)), v)) return 0;
  return v;
}

// The integer after the first n characters, 0 when it is none.
inline std::int32_t int_after(const std::string& command, std::size_t n) {
  const std::string t = trim(command);
  std::string rest = trim(t.substr(std::min(n, t.size())));
  if (!rest.empty() && rest.front() == ',') rest = trim(rest.substr(1));
  std::int32_t v = 0;
  if (!integer_from_string(rest, v)) return 0;
  return v;
}

inline float float_after(const std::string& command, std::size_t n) {
  const std::string t = trim(command);
  std::string rest = trim(t.substr(std::min(n, t.size())));
  if (!rest.empty() && rest.front() == ',') rest = trim(rest.substr(1));
  float v = 0;
  if (!number_from_string(rest, v)) return 0.0f;
  return v;
}

inline std::uint16_t u16(int v) { return static_cast<std::uint16_t>(v); }
inline std::int16_t i16(int v) { return static_cast<std::int16_t>(v); }

inline void store_shutter_layout(const Tshutter_control& w, object_stream& s) {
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

inline void load_shutter_layout(Tshutter_control& w, object_stream& s) {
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

inline std::vector<panel_field> connection_fields(Tshutter_control& w) {
  return {panel_field{"Host", &w.host}, panel_field{"UID", &w.uid}, panel_field{"Port", nullptr, &w.port}};
}

}  // namespace
