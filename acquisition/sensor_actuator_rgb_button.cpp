// The illuminated push button of the sensor and actuator family: its panel state and its device.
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
