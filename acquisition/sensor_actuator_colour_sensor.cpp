// The colour sensor of the sensor and actuator family: its panel state and its device.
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
