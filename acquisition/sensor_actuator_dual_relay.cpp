// The dual relay of the sensor and actuator family: its panel state and its device.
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
