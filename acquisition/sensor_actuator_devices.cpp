#include "acquisition/sensor_actuator_devices.h"

#include <QTimer>
#include <cmath>
#include <mutex>

#include "acquisition/device_list.h"
#include "core/engine_services.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/settings_pairs.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"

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

std::string lower_trimmed(const std::string& text) { return lower_case(trim(text)); }

// Item i (from 1) of a comma list as an integer, 0 when it is none.
int int_item(const std::string& command, int i) {
  std::int32_t v = 0;
  if (!integer_from_string(trim(item_from_string_comma(command, i)), v)) return 0;
  return v;
}

// The integer after the first n characters, 0 when it is none.
std::int32_t int_after(const std::string& command, std::size_t n) {
  const std::string t = trim(command);
  std::string rest = trim(t.substr(std::min(n, t.size())));
  if (!rest.empty() && rest.front() == ',') rest = trim(rest.substr(1));
  std::int32_t v = 0;
  if (!integer_from_string(rest, v)) return 0;
  return v;
}

float float_after(const std::string& command, std::size_t n) {
  const std::string t = trim(command);
  std::string rest = trim(t.substr(std::min(n, t.size())));
  if (!rest.empty() && rest.front() == ',') rest = trim(rest.substr(1));
  float v = 0;
  if (!number_from_string(rest, v)) return 0.0f;
  return v;
}

std::uint16_t u16(int v) { return static_cast<std::uint16_t>(v); }
std::int16_t i16(int v) { return static_cast<std::int16_t>(v); }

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

}  // namespace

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

// ===== Ttemperature_sensor_form =====

Ttemperature_sensor_form::Ttemperature_sensor_form() { host = brick_default_host; }

void Ttemperature_sensor_form::initialize() {
  if (!ipcon) ipcon = create_brick_bus();
  if (!connected() && !ipcon->connect(trim(host), port))
    throw brick_error("No brick daemon answers at " + host + ":" + std::to_string(port) + ".");
}

float Ttemperature_sensor_form::read_temperature() {
  initialize();
  const auto r = call(temperature::get_temperature, brick_payload(), true);
  the_temperature = static_cast<float>(brick_reader(r).i16()) / 100.0f;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", static_cast<double>(the_temperature));
  temperature_label = buffer;
  return the_temperature;
}

std::vector<panel_field> Ttemperature_sensor_form::panel_fields() { return connection_fields(*this); }

std::vector<panel_button> Ttemperature_sensor_form::panel_buttons() {
  return {{"Show temperature", [this] { read_temperature(); }, {}}};
}

// ===== Tzamp_rgb_button_form =====

Tzamp_rgb_button_form::Tzamp_rgb_button_form() = default;

void Tzamp_rgb_button_form::initialize() {
  Ttemperature_sensor_form::initialize();
  ipcon->on_callback = [this](std::uint32_t id, std::uint8_t function, const std::vector<std::uint8_t>& payload) {
    const auto mine = brick_uid_from_text(trim(uid));
    if (!mine || id != *mine || function != rgb_button::button_state_changed || payload.empty()) return;
    button_state_changed(payload[0]);
  };
}

void Tzamp_rgb_button_form::set_color(int r, int g, int b) {
  initialize();
  call(rgb_button::set_color, brick_payload()
                                  .u8(static_cast<std::uint8_t>(r))
                                  .u8(static_cast<std::uint8_t>(g))
                                  .u8(static_cast<std::uint8_t>(b)));
}

std::array<int, 3> Tzamp_rgb_button_form::get_color() {
  initialize();
  const auto bytes = call(rgb_button::get_color, brick_payload(), true);
  brick_reader r(bytes);
  const int red = r.u8(), green = r.u8(), blue = r.u8();
  return {red, green, blue};
}

void Tzamp_rgb_button_form::set_color_click() {
  const auto c = get_color();
  user_interaction_service().show_message(
      caption, std::to_string(c[0]) + "\n\r" + std::to_string(c[1]) + "\n\r" + std::to_string(c[2]));
  set_color(0, 0, 255);
}

void Tzamp_rgb_button_form::button_state_changed(int state) {
  if (!my_boss) return;
  if (state == 0) my_boss->run_script(caption + ": button pressed");
  else if (state == 1) my_boss->run_script("button released");
}

std::vector<panel_field> Tzamp_rgb_button_form::panel_fields() { return connection_fields(*this); }

std::vector<panel_button> Tzamp_rgb_button_form::panel_buttons() {
  return {{"Set color", [this] { set_color_click(); }, {}}};
}

// ===== Tsolid_state_relay_control =====

Tsolid_state_relay_control::Tsolid_state_relay_control() = default;

void Tsolid_state_relay_control::initialize() {
  if (!ipcon) ipcon = create_brick_bus();
  if (!connected() && !ipcon->connect(trim(host), port))
    throw brick_error("No brick daemon answers at " + host + ":" + std::to_string(port) + ".");
}

void Tsolid_state_relay_control::read_state() {
  initialize();
  const bool on = brick_reader(call(relay::get_state, brick_payload(), true)).boolean();
  is_open = !on;
  state_label = on ? "Closed" : "Open";
}

void Tsolid_state_relay_control::open_shutter() {
  initialize();
  call(relay::set_state, brick_payload().boolean(true));
  read_state();
}

void Tsolid_state_relay_control::close_shutter() {
  initialize();
  call(relay::set_state, brick_payload().boolean(false));
  read_state();
}

std::vector<panel_field> Tsolid_state_relay_control::panel_fields() { return connection_fields(*this); }

std::vector<panel_button> Tsolid_state_relay_control::panel_buttons() {
  return {{"Close relay", [this] { open_shutter(); }, {}}, {"Open relay", [this] { close_shutter(); }, {}}};
}

// ===== Tdual_relay_control =====

Tdual_relay_control::Tdual_relay_control() = default;

void Tdual_relay_control::initialize() {
  if (!ipcon) ipcon = create_brick_bus();
  if (!connected() && !ipcon->connect(trim(host), port))
    throw brick_error("No brick daemon answers at " + host + ":" + std::to_string(port) + ".");
}

std::array<bool, 2> Tdual_relay_control::read_state() {
  initialize();
  const auto bytes = call(relay::get_state, brick_payload(), true);
  brick_reader r(bytes);
  const bool one = r.boolean(), two = r.boolean();
  state_label = std::string(one ? "Relay 1 open" : "Relay 1 closed") + (two ? " - relay 2 open" : " - relay 2 closed");
  is_open = one;
  return {one, two};
}

void Tdual_relay_control::set_relay(int which, bool on) {
  auto s = read_state();
  s[static_cast<std::size_t>(which == 2 ? 1 : 0)] = on;
  call(relay::set_state, brick_payload().boolean(s[0]).boolean(s[1]));
  read_state();
}

void Tdual_relay_control::open_shutter() {
  initialize();
  call(relay::set_state, brick_payload().boolean(true).boolean(true));
  read_state();
}

void Tdual_relay_control::close_shutter() {
  initialize();
  call(relay::set_state, brick_payload().boolean(false).boolean(false));
  read_state();
}

std::vector<panel_field> Tdual_relay_control::panel_fields() { return connection_fields(*this); }

std::vector<panel_button> Tdual_relay_control::panel_buttons() {
  return {{"Open relay 1", [this] { set_relay(1, true); }, {}},
          {"Close relay 1", [this] { set_relay(1, false); }, {}},
          {"Open relay 2", [this] { set_relay(2, true); }, {}},
          {"Close relay 2", [this] { set_relay(2, false); }, {}}};
}

// ===== Ttraverse_control =====

Ttraverse_control::Ttraverse_control() : poll_timer(std::make_unique<QTimer>()) {
  // Upward and downward step counts live in the shutter's position fields.
  shutter_open_position = 1000;
  shutter_closed_position = -1000;
  poll_timer->setInterval(100);
  QObject::connect(poll_timer.get(), &QTimer::timeout, [this] {
    try {
      wait_for_stepper_to_finish();
    } catch (const brick_error& e) {
      // A stepper that cannot be asked ends the poll; the board says why.
      wait_timer = false;
      poll_timer->stop();
      message_board_message(std::string("ZAMP traverse: ") + e.what());
    }
  });
}

Ttraverse_control::~Ttraverse_control() = default;

void Ttraverse_control::initialize() {
  ipcon = create_brick_bus();
  if (trim(host).empty()) return;
  if (!ipcon->connect(trim(host), port))
    throw brick_error("No brick daemon answers at " + host + ":" + std::to_string(port) + ".");
  call(stepper::set_motor_current, brick_payload().u16(800));
  call(stepper::set_step_mode, brick_payload().u8(8));
  set_motion_parameters();
}

void Ttraverse_control::set_motion_parameters() {
  call(stepper::set_max_velocity, brick_payload().u16(u16(shutter_speed)));
  call(stepper::set_speed_ramping, brick_payload().u16(u16(shutter_acceleration)).u16(u16(shutter_acceleration)));
}

std::int32_t Ttraverse_control::current_position() {
  return brick_reader(call(stepper::get_current_position, brick_payload(), true)).i32();
}

std::int32_t Ttraverse_control::remaining_steps() {
  return brick_reader(call(stepper::get_remaining_steps, brick_payload(), true)).i32();
}

bool Ttraverse_control::position_ok(std::int32_t p) { return p >= 0 && p <= max_position && remaining_steps() == 0; }

void Ttraverse_control::go_to(std::int32_t p) {
  if (position_ok(p)) {
    call(stepper::enable, brick_payload());
    call(stepper::set_steps, brick_payload().i32(p - current_position()));
  }
  wait_timer = true;
  poll_timer->start();
  update_position_label();
}

void Ttraverse_control::go_to_mm(float mm) { go_to(static_cast<std::int32_t>(std::lround(mm / mm_per_step))); }

void Ttraverse_control::set_home() { call(stepper::set_current_position, brick_payload().i32(0)); }

void Ttraverse_control::wait_for_stepper_to_finish() {
  if (remaining_steps() == 0) {
    wait_timer = false;
    poll_timer->stop();
    call(stepper::disable, brick_payload());
  }
  update_position_label();
}

void Ttraverse_control::update_position_label() {
  const std::int32_t left = remaining_steps();
  if (left != 0) {
    position_label = " ... moving ...(" + std::to_string(left) + " steps to go)";
    return;
  }
  const std::int32_t p = current_position();
  position_label = std::to_string(p) + "   (" +
                   std::to_string(std::lround(static_cast<double>(p) * static_cast<double>(mm_per_step))) + ")";
}

std::vector<panel_field> Ttraverse_control::panel_fields() {
  auto f = connection_fields(*this);
  f.push_back({"Channel", nullptr, &channel});
  f.push_back({"Steps for upward movement", nullptr, &shutter_open_position});
  f.push_back({"Steps for downward movement", nullptr, &shutter_closed_position});
  f.push_back({"Speed", nullptr, &shutter_speed});
  f.push_back({"Acceleration", nullptr, &shutter_acceleration});
  f.push_back({"mm per step", nullptr, nullptr, &mm_per_step});
  return f;
}

std::vector<panel_button> Ttraverse_control::panel_buttons() {
  return {{"Move up", [this] { move_up(); }, {}},
          {"Move down", [this] { move_down(); }, {}},
          {"Set home", [this] { set_home(); }, {}},
          {"Go home", [this] { go_to(0); }, {}},
          {"Set dark", [this] { dark_position = current_position(); }, {}},
          {"Go to dark pos.", [this] { go_to(dark_position); }, {}},
          {"Set ref.", [this] { reference_position = current_position(); }, {}},
          {"Go to reference pos.", [this] { go_to(reference_position); }, {}}};
}

// ===== Tcolor_sensor_control =====

Tcolor_sensor_control::Tcolor_sensor_control() = default;

const std::vector<std::string>& Tcolor_sensor_control::gain_list() {
  static const std::vector<std::string> l{"1x", "4x", "16x", "60x"};
  return l;
}
const std::vector<std::string>& Tcolor_sensor_control::integration_time_list() {
  static const std::vector<std::string> l{"2 ms", "24 ms", "101 ms", "154 ms", "700 ms"};
  return l;
}

void Tcolor_sensor_control::initialize() {
  if (!ipcon) ipcon = create_brick_bus();
  if (!trim(host).empty() && !connected()) ipcon->connect(trim(host), port);
}

void Tcolor_sensor_control::send_config() {
  if (!connected()) return;
  call(colour::set_config, brick_payload()
                               .u8(static_cast<std::uint8_t>(gain_selection))
                               .u8(static_cast<std::uint8_t>(integration_time_selection)));
}

void Tcolor_sensor_control::light_on() {
  establish_connection();
  call(colour::light_on, brick_payload());
}

void Tcolor_sensor_control::light_off() {
  establish_connection();
  call(colour::light_off, brick_payload());
}

std::optional<colour_reading> Tcolor_sensor_control::get_color_values() {
  if (!establish_connection()) return std::nullopt;
  const auto bytes = call(colour::get_color, brick_payload(), true);
  brick_reader r(bytes);
  colour_reading c;
  c.r = r.u16();
  c.g = r.u16();
  c.b = r.u16();
  c.c = r.u16();
  return c;
}

float Tcolor_sensor_control::illuminance() {
  if (!establish_connection()) return -1.0f;
  return static_cast<float>(brick_reader(call(colour::get_illuminance, brick_payload(), true)).u32());
}

void Tcolor_sensor_control::get_color_values_click() {
  const auto c = get_color_values();
  if (!c) return;
  color_labels = {"R: " + std::to_string(c->r), "G: " + std::to_string(c->g), "B: " + std::to_string(c->b),
                  "C: " + std::to_string(c->c)};
}

std::vector<panel_field> Tcolor_sensor_control::panel_fields() {
  auto f = connection_fields(*this);
  f.push_back({"Channel", nullptr, &channel});
  panel_field gain{"Gain"};
  gain.choice = &gain_selection;
  gain.choices = gain_list();
  panel_field time{"Integration time"};
  time.choice = &integration_time_selection;
  time.choices = integration_time_list();
  f.push_back(gain);
  f.push_back(time);
  return f;
}

std::vector<panel_button> Tcolor_sensor_control::panel_buttons() {
  return {{"Light on", [this] { light_on(); }, {}},
          {"Light off", [this] { light_off(); }, {}},
          {" Get color values", [this] { get_color_values_click(); }, {}}};
}

// ===== zamp_device =====

void zamp_device::report(const brick_error& e) const { message_board_message(name + ": " + e.what()); }

void zamp_device::edit() {
  if (auto window = create_object_window(*this)) window->show_modal();
  try {
    after_edit();
  } catch (const brick_error& e) {
    report(e);
  }
}

bool zamp_device::object_command(const std::string& object_name_text, const std::string& command) {
  if (lower_trimmed(object_name_text) != lower_trimmed(name)) return false;
  const std::string c = lower_trimmed(command);
  try {
    return device_command(c, command);
  } catch (const brick_error& e) {
    report(e);
    return true;
  }
}

bool zamp_device::evaluate_request(const std::string& request, float& value) {
  if (uses_base_requests()) return generic_spectrometer::evaluate_request(request, value);
  try {
    return device_request(lower_case(request), value);
  } catch (const brick_error& e) {
    report(e);
    return true;
  }
}

void zamp_device::store_config(object_stream& s) {
  generic_spectrometer::store_config(s);
  store_fields(s);
}

void zamp_device::load_config(object_stream& s) {
  generic_spectrometer::load_config(s);
  load_fields(s);
  try {
    after_load();
  } catch (const brick_error& e) {
    report(e);
  }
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

// ----- temperature sensor -----

zamp_temperature_sensor::zamp_temperature_sensor(void* parent)
    : zamp_device(parent), temperature_sensor(std::make_unique<Ttemperature_sensor_form>()) {
  type_spec = name = "ZAMP temperature sensor";
  required_object_generation = 4.39f;
  no_spectra = 1;
  ellipsometry = false;
}

bool zamp_temperature_sensor::device_command(const std::string& c, const std::string&) {
  if (c != "acquire") return false;
  temperature_sensor->read_temperature();
  return true;
}

bool zamp_temperature_sensor::device_request(const std::string& r, float& value) {
  if (r.rfind("temperature", 0) != 0) return false;
  value = temperature_sensor->read_temperature();
  return true;
}

void zamp_temperature_sensor::store_fields(object_stream& s) { store_shutter_layout(*temperature_sensor, s); }
void zamp_temperature_sensor::load_fields(object_stream& s) { load_shutter_layout(*temperature_sensor, s); }

// ----- relays -----

zamp_solid_state_relay::zamp_solid_state_relay(void* parent)
    : zamp_device(parent), solid_state_relay(std::make_unique<Tsolid_state_relay_control>()) {
  type_spec = name = "ZAMP solid state relay";
  required_object_generation = 4.39f;
  no_spectra = 1;
  ellipsometry = false;
}

bool zamp_solid_state_relay::device_command(const std::string& c, const std::string&) {
  if (c == "open") solid_state_relay->open_shutter();
  else if (c == "close") solid_state_relay->close_shutter();
  else return false;
  return true;
}

void zamp_solid_state_relay::store_fields(object_stream& s) { store_shutter_layout(*solid_state_relay, s); }
void zamp_solid_state_relay::load_fields(object_stream& s) { load_shutter_layout(*solid_state_relay, s); }

zamp_dual_relay::zamp_dual_relay(void* parent) : zamp_device(parent), dual_relay(std::make_unique<Tdual_relay_control>()) {
  type_spec = name = "ZAMP dual relay";
  required_object_generation = 4.4f;
  no_spectra = 1;
  ellipsometry = false;
}

bool zamp_dual_relay::device_command(const std::string& c, const std::string&) {
  Tdual_relay_control& w = *dual_relay;
  if (c == "open 1") w.set_relay(1, true);
  else if (c == "close 1") w.set_relay(1, false);
  else if (c == "open 2") w.set_relay(2, true);
  else if (c == "close 2") w.set_relay(2, false);
  else if (c == "open") w.open_shutter();
  else if (c == "close") w.close_shutter();
  else return false;
  return true;
}

void zamp_dual_relay::store_fields(object_stream& s) { store_shutter_layout(*dual_relay, s); }
void zamp_dual_relay::load_fields(object_stream& s) { load_shutter_layout(*dual_relay, s); }

// ----- RGB button -----

zamp_RGB_button::zamp_RGB_button(void* parent) : zamp_device(parent), rgb_button_form(std::make_unique<Tzamp_rgb_button_form>()) {
  type_spec = name = "ZAMP RGB button";
  required_object_generation = 4.74f;
  no_spectra = 1;
  ellipsometry = false;
  rgb_button_form->my_boss = this;
}

void zamp_RGB_button::set_new_name(const std::string& text) {
  zamp_device::set_new_name(text);
  rgb_button_form->caption = name;
}

void zamp_RGB_button::run_script(const std::string& script) {
  if (my_spectrometer_list && my_spectrometer_list->run_script_by_name) my_spectrometer_list->run_script_by_name(script);
}

bool zamp_RGB_button::device_command(const std::string& c, const std::string&) {
  Tzamp_rgb_button_form& w = *rgb_button_form;
  if (c == "red") w.set_color(255, 0, 0);
  else if (c == "green") w.set_color(0, 255, 0);
  else if (c == "blue") w.set_color(0, 0, 255);
  else return false;
  return true;
}

void zamp_RGB_button::load_fields(object_stream&) { rgb_button_form->caption = name; }

// ----- traverse -----

zamp_traverse::zamp_traverse(void* parent) : zamp_device(parent), traverse_control_form(std::make_unique<Ttraverse_control>()) {
  type_spec = name = "ZAMP traverse";
  required_object_generation = 4.02f;
  no_spectra = 0;
  ellipsometry = false;
}

bool zamp_traverse::device_command(const std::string& c, const std::string& original) {
  Ttraverse_control& w = *traverse_control_form;
  if (c == "move up") w.move_up();
  else if (c == "move down") w.move_down();
  else if (c == "move to dark position") w.go_to(w.dark_position);
  else if (c == "move to home position") w.go_to(0);
  else if (c == "move to reference position") w.go_to(w.reference_position);
  else if (c.rfind("move to position", 0) == 0) w.go_to(int_after(original, 16));
  else if (c.rfind("move to mm", 0) == 0) w.go_to_mm(float_after(original, 10));
  else return false;
  return true;
}

bool zamp_traverse::device_request(const std::string& r, float& value) {
  Ttraverse_control& w = *traverse_control_form;
  if (r.rfind("position_mm", 0) == 0) value = w.position_in_mm();
  else if (r.rfind("position", 0) == 0) value = static_cast<float>(w.current_position());
  else return false;
  return true;
}

void zamp_traverse::after_edit() {
  Ttraverse_control& w = *traverse_control_form;
  w.initialize();
}

void zamp_traverse::store_fields(object_stream& s) {
  const Ttraverse_control& w = *traverse_control_form;
  save_string_to_stream(w.host, s);
  save_string_to_stream(w.uid, s);
  for (std::int32_t v : {w.port, w.channel, w.shutter_open_position, w.shutter_closed_position, w.shutter_speed,
                         w.shutter_acceleration, w.max_position, w.dark_position, w.reference_position})
    s.write_i32(v);
  s.write_f32(w.mm_per_step);
  s.write_i32(static_cast<std::int32_t>(w.sample_position.size()));
  for (std::int32_t p : w.sample_position) s.write_i32(p);
}

void zamp_traverse::load_fields(object_stream& s) {
  Ttraverse_control& w = *traverse_control_form;
  w.host = load_string_from_stream(s);
  w.uid = load_string_from_stream(s);
  for (std::int32_t* v : {&w.port, &w.channel, &w.shutter_open_position, &w.shutter_closed_position, &w.shutter_speed,
                          &w.shutter_acceleration, &w.max_position, &w.dark_position, &w.reference_position})
    *v = s.read_i32();
  w.mm_per_step = s.read_f32();
  const std::int32_t n = s.read_i32();
  // Every count is checked against what the stream still holds.
  if (n < 0 || static_cast<std::size_t>(n) * 4 > s.remaining()) throw stream_error("sample position count out of range");
  w.number_of_sample_positions = n;
  w.sample_position.assign(static_cast<std::size_t>(n), 0);
  for (std::int32_t& p : w.sample_position) p = s.read_i32();
}

// ----- colour sensor -----

zamp_color_sensor::zamp_color_sensor(void* parent)
    : zamp_device(parent), color_sensor_control_form(std::make_unique<Tcolor_sensor_control>()) {
  type_spec = name = "ZAMP color sensor";
  required_object_generation = 4.02f;
  no_spectra = 1;
  ellipsometry = false;
}

void zamp_color_sensor::acquire() {
  try {
    const auto c = color_sensor_control_form->get_color_values();
    if (!c) return;
    if (c->c != 0) {
      const float total = c->c;
      r_relative = static_cast<float>(c->r) / total;
      g_relative = static_cast<float>(c->g) / total;
      b_relative = static_cast<float>(c->b) / total;
      brightness_relative = total / 65536.0f;
    } else {
      r_relative = g_relative = b_relative = brightness_relative = 0.0f;
    }
  } catch (const brick_error& e) {
    report(e);
  }
}

void zamp_color_sensor::light_on() {
  try {
    color_sensor_control_form->light_on();
  } catch (const brick_error& e) {
    report(e);
  }
}

void zamp_color_sensor::light_off() {
  try {
    color_sensor_control_form->light_off();
  } catch (const brick_error& e) {
    report(e);
  }
}

std::optional<colour_reading> zamp_color_sensor::get_color_values() {
  try {
    return color_sensor_control_form->get_color_values();
  } catch (const brick_error& e) {
    report(e);
    return std::nullopt;
  }
}

bool zamp_color_sensor::device_command(const std::string& c, const std::string&) {
  if (c == "acquire") acquire();
  else if (c == "light on") color_sensor_control_form->light_on();
  else if (c == "light off") color_sensor_control_form->light_off();
  else return false;
  return true;
}

bool zamp_color_sensor::device_request(const std::string& r, float& value) {
  Tcolor_sensor_control& w = *color_sensor_control_form;
  const auto starts = [&](const char* key) { return r.rfind(key, 0) == 0; };
  if (starts("illuminance")) value = w.illuminance();
  else if (starts("r_relative")) value = r_relative;
  else if (starts("g_relative")) value = g_relative;
  else if (starts("b_relative")) value = b_relative;
  else if (starts("brightness_relative")) value = brightness_relative;
  else if (!r.empty() && (r[0] == 'r' || r[0] == 'g' || r[0] == 'b' || r[0] == 'c')) {
    const auto c = w.get_color_values();
    if (!c) value = 0.0f;
    else value = r[0] == 'r' ? c->r : r[0] == 'g' ? c->g : r[0] == 'b' ? c->b : c->c;
  } else {
    return false;
  }
  return true;
}

void zamp_color_sensor::after_edit() {
  Tcolor_sensor_control& w = *color_sensor_control_form;
  w.initialize();
  w.send_config();
  w.establish_connection();
}

void zamp_color_sensor::store_fields(object_stream& s) {
  const Tcolor_sensor_control& w = *color_sensor_control_form;
  save_string_to_stream(w.host, s);
  save_string_to_stream(w.uid, s);
  s.write_i32(w.port);
  if (generation_above(program_object_version, 4.22L)) {
    s.write_u8(static_cast<std::uint8_t>(w.gain_selection));
    s.write_u8(static_cast<std::uint8_t>(w.integration_time_selection));
  }
}

void zamp_color_sensor::load_fields(object_stream& s) {
  Tcolor_sensor_control& w = *color_sensor_control_form;
  w.host = load_string_from_stream(s);
  w.uid = load_string_from_stream(s);
  w.port = s.read_i32();
  if (generation_above(file_object_version, 4.22L)) {
    w.gain_selection = std::min<std::int32_t>(s.read_u8(), 3);
    w.integration_time_selection = std::min<std::int32_t>(s.read_u8(), 4);
  } else {
    w.gain_selection = 2;
    w.integration_time_selection = 3;
  }
}

// ----- registration -----

void register_zamp_device_types() {
  static std::once_flag once;
  std::call_once(once, [] {
    const auto add = [](const char* type, auto make) {
      object_types().add(device_family, type, [make](const std::string&) -> std::unique_ptr<vexor_object> { return make(); });
    };
    const auto shutter = [] { return std::make_unique<zamp_shutter>(); };
    const auto traverse = [] { return std::make_unique<zamp_traverse>(); };
    const auto colour_sensor = [] { return std::make_unique<zamp_color_sensor>(); };
    add("ZAMP shutter", shutter);
    add("QX-SP shutter", shutter);
    add("ZAMP traverse", traverse);
    add("QX-SP traverse", traverse);
    add("ZAMP color sensor", colour_sensor);
    add("QX-SP color sensor", colour_sensor);
    add("ZAMP temperature sensor", [] { return std::make_unique<zamp_temperature_sensor>(); });
    add("ZAMP solid state relay", [] { return std::make_unique<zamp_solid_state_relay>(); });
    add("ZAMP dual relay", [] { return std::make_unique<zamp_dual_relay>(); });
    add("ZAMP RGB button", [] { return std::make_unique<zamp_RGB_button>(); });
    for (const char* type : {"ZAMP shutter", "QX-SP shutter", "ZAMP traverse", "QX-SP traverse", "ZAMP color sensor",
                             "QX-SP color sensor", "ZAMP temperature sensor", "ZAMP solid state relay",
                             "ZAMP dual relay", "ZAMP RGB button"})
      nv_spectrometer_list::add_creation_step(type, [](generic_spectrometer& d, nv_spectrometer_list& list) {
        if (auto* z = dynamic_cast<zamp_device*>(&d)) z->my_spectrometer_list = &list;
      });
  });
}
