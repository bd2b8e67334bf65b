// The servo shutter of the sensor and actuator family: its panel state and its device.
#include "acquisition/sensor_actuator_devices.h"

#include "acquisition/device_list.h"
#include "core/engine_services.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/settings_pairs.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"
#include "acquisition/sensor_actuator_helpers.h"

// ===== Tshutter_control =====

Tshutter_control::Tshutter_control() = default;
Tshutter_control::~Tshutter_control() = default;

std::uint32_t Tshutter_control::module_uid() const {
  const auto id = brick_uid_from_text(trim(uid));
  if (!id) throw brick_error("\"" + uid + "\" is no module UID.");
  return *id;
}

bool Tshutter_control::establish_connection() {
  if (!ipcon) ipcon = create_brick_bus();
  if (connected()) return true;
  if (trim(host).empty()) return false;
  return ipcon->connect(trim(host), port);
}

std::vector<std::uint8_t> Tshutter_control::call(std::uint8_t function, const brick_payload& payload, bool response) {
  if (!connected()) throw brick_error("No connection to the brick daemon at " + host + ":" + std::to_string(port) + ".");
  return ipcon->call(module_uid(), function, payload.bytes, response);
}

void Tshutter_control::servo_enable(int output) { call(servo::enable, brick_payload().u8(static_cast<std::uint8_t>(output))); }
void Tshutter_control::servo_disable(int output) { call(servo::disable, brick_payload().u8(static_cast<std::uint8_t>(output))); }
void Tshutter_control::servo_set_position(int output, int position) {
  call(servo::set_position, brick_payload().u8(static_cast<std::uint8_t>(output)).i16(i16(position)));
}
void Tshutter_control::servo_set_period(int output, int period) {
  call(servo::set_period, brick_payload().u8(static_cast<std::uint8_t>(output)).u16(u16(period)));
}
void Tshutter_control::servo_set_velocity(int output, int velocity) {
  call(servo::set_velocity, brick_payload().u8(static_cast<std::uint8_t>(output)).u16(u16(velocity)));
}
void Tshutter_control::servo_set_acceleration(int output, int acceleration) {
  call(servo::set_acceleration, brick_payload().u8(static_cast<std::uint8_t>(output)).u16(u16(acceleration)));
}
void Tshutter_control::servo_set_degree(int output, int minimum, int maximum) {
  call(servo::set_degree, brick_payload().u8(static_cast<std::uint8_t>(output)).i16(i16(minimum)).i16(i16(maximum)));
}
void Tshutter_control::servo_set_pulse_width(int output, int minimum, int maximum) {
  call(servo::set_pulse_width,
       brick_payload().u8(static_cast<std::uint8_t>(output)).u16(u16(minimum)).u16(u16(maximum)));
}
int Tshutter_control::servo_current(int output) {
  const auto r = call(servo::get_servo_current, brick_payload().u8(static_cast<std::uint8_t>(output)), true);
  return brick_reader(r).u16();
}
int Tshutter_control::overall_current() {
  const auto r = call(servo::get_overall_current, brick_payload(), true);
  return brick_reader(r).u16();
}

void Tshutter_control::open_shutter() {
  servo_set_position(channel, shutter_open_position);
  servo_enable(channel);
}

void Tshutter_control::close_shutter() {
  servo_set_position(channel, shutter_closed_position);
  servo_enable(channel);
}

void Tshutter_control::initialize() {
  ipcon = create_brick_bus();
  if (!ipcon->connect(trim(host), port))
    throw brick_error("No brick daemon answers at " + host + ":" + std::to_string(port) + ".");
  call(servo::set_output_voltage, brick_payload().u16(5000));
  servo_set_degree(channel, -10000, 10000);
  servo_set_pulse_width(channel, 1000, 2000);
  servo_set_period(channel, 19500);
  servo_set_acceleration(channel, shutter_acceleration);
  servo_set_velocity(channel, shutter_speed);
  servo_set_pulse_width(channel, pulse_width, static_cast<std::uint16_t>(pulse_width + pulse_width_delta));
  servo_enable(channel);
}

bool Tshutter_control::read_ini_file(const std::string& file_name) {
  settings_lines list;
  std::string error;
  if (!read_settings_file(file_name, list, &error)) {
    show_error_message(error);
    return false;
  }
  host = get_string_from_strings("Host", list, "");
  port = get_integer_from_strings("Port", list, 0);
  uid = get_string_from_strings("Uid", list, "");
  shutter_open_position = get_integer_from_strings("Shutter open position", list, 8500);
  shutter_closed_position = get_integer_from_strings("Shutter closed position", list, 0);
  shutter_acceleration = get_integer_from_strings("Shutter acceleration", list, 1000);
  shutter_speed = get_integer_from_strings("Shutter speed", list, 1000);
  pulse_width = get_integer_from_strings("Pulse width", list, 1000);
  pulse_width_delta = get_integer_from_strings("Pulse width delta", list, 10);
  initialize();
  return true;
}

std::vector<panel_field> Tshutter_control::panel_fields() {
  auto f = connection_fields(*this);
  f.push_back({"Channel", nullptr, &channel});
  f.push_back({"Open position", nullptr, &shutter_open_position});
  f.push_back({"Closed position", nullptr, &shutter_closed_position});
  f.push_back({"Speed", nullptr, &shutter_speed});
  f.push_back({"Acceleration", nullptr, &shutter_acceleration});
  f.push_back({"Pulse width", nullptr, &pulse_width});
  f.push_back({"Pulse width delta", nullptr, &pulse_width_delta});
  return f;
}

std::vector<panel_button> Tshutter_control::panel_buttons() {
  return {{"Open shutter", [this] { open_shutter(); }, {}}, {"Close shutter", [this] { close_shutter(); }, {}}};
}


// ----- shutter -----

zamp_shutter::zamp_shutter(void* parent) : zamp_device(parent), shutter_control_form(std::make_unique<Tshutter_control>()) {
  type_spec = name = "ZAMP shutter";
  required_object_generation = 4.02f;
  no_spectra = 1;
  ellipsometry = false;
}

bool zamp_shutter::device_command(const std::string& c, const std::string& original) {
  Tshutter_control& w = *shutter_control_form;
  if (c == "open") {
    w.open_shutter();
    return true;
  }
  if (c == "close") {
    w.close_shutter();
    return true;
  }
  const std::string word = lower_trimmed(item_from_string_comma(original, 1));
  if (word == "enable") w.servo_enable(int_item(original, 2));
  else if (word == "disable") w.servo_disable(int_item(original, 2));
  else if (word == "move to position") w.servo_set_position(int_item(original, 2), int_item(original, 3));
  else if (word == "set period") w.servo_set_period(int_item(original, 2), int_item(original, 3));
  else if (word == "set velocity") w.servo_set_velocity(int_item(original, 2), int_item(original, 3));
  else if (word == "set acceleration") w.servo_set_acceleration(int_item(original, 2), int_item(original, 3));
  else if (word == "set degree") w.servo_set_degree(int_item(original, 2), int_item(original, 3), int_item(original, 4));
  else if (word == "set pulse width")
    w.servo_set_pulse_width(int_item(original, 2), int_item(original, 3), int_item(original, 4));
  else return false;
  return true;
}

bool zamp_shutter::device_request(const std::string& r, float& value) {
  Tshutter_control& w = *shutter_control_form;
  if (r.rfind("channel current", 0) == 0) {
    std::int32_t output = 0;
    if (integer_from_string(trim(item_from_string_blank(trim(r), 3)), output))
      value = static_cast<float>(w.servo_current(output));
    return true;
  }
  if (r.rfind("overall current", 0) == 0) {
    value = static_cast<float>(w.overall_current());
    return true;
  }
  return false;
}

void zamp_shutter::store_fields(object_stream& s) { store_shutter_layout(*shutter_control_form, s); }
void zamp_shutter::load_fields(object_stream& s) { load_shutter_layout(*shutter_control_form, s); }
