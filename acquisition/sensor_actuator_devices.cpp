#include "acquisition/sensor_actuator_devices.h"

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
#include "acquisition/sensor_actuator_helpers.h"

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
