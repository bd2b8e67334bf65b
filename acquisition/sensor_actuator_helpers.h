#pragma once
// Function ids, command parsing and the stored connection layout shared by the devices of the sensor and actuator family.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "acquisition/sensor_actuator_devices.h"
#include "core/generations.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"

// Function ids of the modules.
namespace servo {
inline constexpr std::uint8_t enable = 1, disable = 2, set_position = 4, set_velocity = 7, set_acceleration = 10,
                              set_output_voltage = 12, set_pulse_width = 14, set_degree = 16, set_period = 18,
                              get_servo_current = 20, get_overall_current = 21;
}
namespace stepper {
inline constexpr std::uint8_t set_max_velocity = 1, set_speed_ramping = 4, set_current_position = 7,
                              get_current_position = 8, set_steps = 11, get_remaining_steps = 13, set_step_mode = 14,
                              set_motor_current = 22, enable = 24, disable = 25;
}
namespace colour {
inline constexpr std::uint8_t get_color = 1, light_on = 10, light_off = 11, set_config = 13, get_illuminance = 15;
}
namespace temperature {
inline constexpr std::uint8_t get_temperature = 1;
}
namespace relay {
inline constexpr std::uint8_t set_state = 1, get_state = 2;
}
namespace rgb_button {
inline constexpr std::uint8_t set_color = 1, get_color = 2, button_state_changed = 4;
}

// Item i (from 1) of a comma list as an integer, 0 when it is none.
int int_item(const std::string& command, int i);
// The text after the first n characters of the trimmed command, without a
// comma that leads it.
std::string rest_after(const std::string& command, std::size_t n);
// The number after the first n characters (and a comma there), 0 when it is none.
std::int32_t int_after(const std::string& command, std::size_t n);
float float_after(const std::string& command, std::size_t n);

// The 16-bit arguments of the module calls (the low 16 bits).
inline std::uint16_t u16(int v) { return static_cast<std::uint16_t>(v); }
inline std::int16_t i16(int v) { return static_cast<std::int16_t>(v); }

// The stored connection and motion settings of a shutter (pulse widths from
// generation 4.16 on; older files get 1000 and 10).
void store_shutter_layout(const Tshutter_control& w, object_stream& s);
void load_shutter_layout(Tshutter_control& w, object_stream& s);
// The connection fields of a device's panel: host, UID and port.
std::vector<panel_field> connection_fields(Tshutter_control& w);
