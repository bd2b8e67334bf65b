// The temperature sensor of the sensor and actuator family: its panel state and its device.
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

// ===== Ttemperature_sensor_form =====

Ttemperature_sensor_form::Ttemperature_sensor_form() { host = brick_default_host; }

// Runs before each reading, so it has to be cheap to repeat: the bus is created once, and a
// connection is attempted only while connected() is false. A connect that fails ends in
// brick_error, and no temperature is read.
void Ttemperature_sensor_form::initialize() {
  if (!ipcon) ipcon = create_brick_bus();
  if (!connected() && !ipcon->connect(trim(host), port))
    throw brick_error("No brick daemon answers at " + host + ":" + std::to_string(port) + ".");
}

float Ttemperature_sensor_form::read_temperature() {
  initialize();
  const auto r = call(temperature::get_temperature, brick_payload(), true);
  // The reply is a signed count of hundredths: 2312 becomes 23.12, and -550 becomes -5.5.
  the_temperature = static_cast<float>(brick_reader(r).i16()) / 100.0f;
  char buffer[32];
  // The label keeps one decimal, such as "23.1" for 23.12, while the field and the return value
  // keep the hundredths.
  std::snprintf(buffer, sizeof buffer, "%.1f", static_cast<double>(the_temperature));
  temperature_label = buffer;
  return the_temperature;
}

std::vector<panel_field> Ttemperature_sensor_form::panel_fields() { return connection_fields(*this); }

std::vector<panel_button> Ttemperature_sensor_form::panel_buttons() {
  return {{"Show temperature", [this] { read_temperature(); }, {}}};
}


// ----- temperature sensor -----

zamp_temperature_sensor::zamp_temperature_sensor(void* parent)
    : zamp_device(parent), temperature_sensor(std::make_unique<Ttemperature_sensor_form>()) {
  type_spec = name = "ZAMP temperature sensor";
  required_object_generation = 4.39f;
  no_spectra = 1;
  ellipsometry = false;
}

// A false result means that the command was not handled. The reading itself is left in the form's
// field and label.
bool zamp_temperature_sensor::device_command(const std::string& c, const std::string&) {
  if (c != "acquire") return false;
  temperature_sensor->read_temperature();
  return true;
}

// A prefix test, so longer requests that begin with "temperature" match too. It takes a new
// reading over the bus instead of returning the last one; value stays untouched when the result is
// false.
bool zamp_temperature_sensor::device_request(const std::string& r, float& value) {
  if (r.rfind("temperature", 0) != 0) return false;
  value = temperature_sensor->read_temperature();
  return true;
}

// Saving and loading share the shutter layout of the helpers, so both must change together.
void zamp_temperature_sensor::store_fields(object_stream& s) { store_shutter_layout(*temperature_sensor, s); }
void zamp_temperature_sensor::load_fields(object_stream& s) { load_shutter_layout(*temperature_sensor, s); }
