// The solid state relay of the sensor and actuator family: its panel state and its device.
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
