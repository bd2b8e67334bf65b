#include "acquisition/corvus_xy_table.h"

#include <cstdio>
#include <mutex>

#include "acquisition/device_list.h"
#include "acquisition/stage_settings.h"
#include "core/asked_numbers.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/model_object.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"

namespace {

std::string two_decimals(float v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(v));
  return buffer;
}

std::string item(const std::string& command, int i) { return trim(item_from_string_comma(command, i)); }

}  // namespace

Tcorvus_control_form::Tcorvus_control_form() {
  line_.on_chunk = [this](const std::string& chunk) { received(chunk); };
}

bool Tcorvus_control_form::initialize() {
  const std::string path = stage_port_path(port_name, comm_port_index);
  connection_active = !path.empty() && line_.open(path, serial_settings{19200, false});
  status_label = connection_active ? "Status: Ready" : "Status: Not ready";
  return connection_active;
}

void Tcorvus_control_form::disconnect() {
  line_.close();
  connection_active = false;
  status_label = "Status: Not ready";
}

void Tcorvus_control_form::add_memo_line(const std::string& line) {
  memo.push_back(line);
  if (memo.size() > 10000) memo.erase(memo.begin(), memo.begin() + static_cast<std::ptrdiff_t>(memo.size() - 9999));
}

void Tcorvus_control_form::send_command(const std::string& text) {
  add_memo_line(text);
  since_command_.clear();
  line_.write(text + "\r\n");
  waiting_for_response = true;
}

void Tcorvus_control_form::received(const std::string& chunk) {
  waiting_for_response = false;
  if (memo.empty()) memo.emplace_back();
  memo.back() += chunk;
  since_command_ += chunk;
  last_response = since_command_;
}

void Tcorvus_control_form::wait_for_response(int ms) {
  if (!waiting_for_response) return;
  // The answer is complete with its line end; its chunks are gathered
  // until then or until the time is up.
  const auto complete = [this] {
    return !waiting_for_response && since_command_.size() >= 2 &&
           since_command_.compare(since_command_.size() - 2, 2, "\r\n") == 0;
  };
  int waited = 0;
  while (!complete() && waited <= ms) {
    if (!line_.is_open()) break;
    line_.wait_for_bytes(100);
    waited += 100;
  }
  if (waiting_for_response) add_memo_line("Time out occurred ...");
}

void Tcorvus_control_form::convert_string_with_blank_separator_to_coordinates(const std::string& text, float& x,
                                                                             float& y) {
  const std::string a = trim(item_from_string_blank(trim(text), 1));
  const std::string b = trim(item_from_string_blank(trim(text), 2));
  if (!number_from_string(a, x)) x = 0.0f;
  if (!number_from_string(b, y)) y = 0.0f;
  if (debug_info_in_message_board) message_board_message("Determine current position from " + text + " " + a + " " + b);
}

void Tcorvus_control_form::update_position_label() {
  position_label = "Position: " + two_decimals(user_position_x()) + " " + two_decimals(user_position_y());
}

void Tcorvus_control_form::get_current_position() {
  send_command("p");
  wait_for_response(4000);
  convert_string_with_blank_separator_to_coordinates(last_response, current_position_x, current_position_y);
  update_position_label();
}

void Tcorvus_control_form::go_to_user_position(float x, float y) {
  const float cx = x + user_origin_x, cy = y + user_origin_y;
  send_command(two_decimals(cx) + " " + two_decimals(cy) + " m");
  current_position_x = cx;
  current_position_y = cy;
  update_position_label();
}

void Tcorvus_control_form::go_to_user_position_as_string(const std::string& text) {
  float x = 0, y = 0;
  convert_string_with_blank_separator_to_coordinates(text, x, y);
  go_to_user_position(x, y);
}

void Tcorvus_control_form::set_user_origin_dialog() {
  user_interaction& ui = user_interaction_service();
  const auto ask = [&](const char* prompt, float& value) {
    const auto v = ask_single(ui, "Set user origin", prompt, two_decimals(value));
    if (v) value = *v;
    return v.has_value();
  };
  if (ask("Input x-coordinate of user origin: ", user_origin_x)) ask("Input y-coordinate of user origin: ", user_origin_y);
  update_position_label();
}

void Tcorvus_control_form::set_speed() {
  std::int32_t v = 0;
  if (integer_from_string(trim(speed_field), v)) max_positioning_speed = v;
}

void Tcorvus_control_form::set_acceleration() {
  std::int32_t v = 0;
  if (integer_from_string(trim(acceleration_field), v)) max_positioning_acceleration = v;
}

// ----- the device -----

micos_corvus_x_y_table::micos_corvus_x_y_table(void* parent_window)
    : generic_spectrometer(parent_window), corvus_control(std::make_unique<Tcorvus_control_form>()) {
  type_spec = "Micos corvus x-y-table";
  name = "MICOS x-y-table";
  required_object_generation = 4.77f;
  no_spectra = 0;
  ellipsometry = false;
}

micos_corvus_x_y_table::~micos_corvus_x_y_table() = default;

void micos_corvus_x_y_table::edit() {
  corvus_control->set_speed();
  corvus_control->set_acceleration();
  corvus_control->initialize();
}

bool micos_corvus_x_y_table::object_command(const std::string& object_name_text, const std::string& command) {
  if (lower_trimmed(object_name_text) != lower_trimmed(name)) return false;
  const std::string c = lower_trimmed(command);
  Tcorvus_control_form& w = *corvus_control;
  bool handled = false;
  if (c.substr(0, 9) == "set speed") {
    w.speed_field = item(command, 2);
    w.set_speed();
    handled = true;
  }
  if (c.substr(0, 16) == "set acceleration") {
    w.acceleration_field = item(command, 2);
    w.set_acceleration();
    handled = true;
  }
  if (c.substr(0, 19) == "go to user position") {
    w.go_to_user_position_as_string(item(command, 2));
    handled = true;
  }
  if (c.substr(0, 12) == "get position") {
    w.get_current_position();
    handled = true;
  }
  if (c.substr(0, 12) == "send command") {
    w.send_command(item(command, 2));
    handled = true;
  }
  if (c.substr(0, 17) == "wait for response") {
    std::int32_t ms = 0;
    if (!integer_from_string(item(command, 2), ms)) ms = 0;
    w.wait_for_response(ms);
    handled = true;
  }
  return handled;
}

bool micos_corvus_x_y_table::evaluate_request(const std::string& request, float& value) {
  if (!corvus_control) return false;
  const Tcorvus_control_form& w = *corvus_control;
  const auto starts = [&](const char* key) { return request.rfind(key, 0) == 0; };
  if (starts("position_x_mm")) value = w.current_position_x;
  else if (starts("user_position_x_mm")) value = w.user_position_x();
  else if (starts("position_y_mm")) value = w.current_position_y;
  else if (starts("user_position_y_mm")) value = w.user_position_y();
  else if (starts("error_code")) value = static_cast<float>(w.error_code);
  else return false;
  return true;
}

void micos_corvus_x_y_table::store_config(object_stream& s) {
  generic_spectrometer::store_config(s);
  Tcorvus_control_form& w = *corvus_control;
  const float g = program_object_version;
  w.set_speed();
  w.set_acceleration();
  store_stage_settings(w, s, g);
  if (generation_above(g, 4.82L)) {
    s.write_f32(w.user_origin_x);
    s.write_f32(w.user_origin_y);
  }
}

void micos_corvus_x_y_table::load_config(object_stream& s) {
  generic_spectrometer::load_config(s);
  Tcorvus_control_form& w = *corvus_control;
  const float g = file_object_version;
  load_stage_settings(w, s, g);
  w.speed_field = std::to_string(w.max_positioning_speed);
  w.acceleration_field = std::to_string(w.max_positioning_acceleration);
  if (generation_above(g, 4.82L)) {
    w.user_origin_x = s.read_f32();
    w.user_origin_y = s.read_f32();
  } else {
    w.user_origin_x = w.user_origin_y = 0.0f;
  }
  w.initialize();
}

void register_corvus_device_type() {
  static std::once_flag once;
  std::call_once(once, [] {
    object_types().add(device_family, "Micos corvus x-y-table", [](const std::string&) -> std::unique_ptr<vexor_object> {
      return std::make_unique<micos_corvus_x_y_table>();
    });
    nv_spectrometer_list::add_creation_step("Micos corvus x-y-table", [](generic_spectrometer& d, nv_spectrometer_list& list) {
      if (auto* table = dynamic_cast<micos_corvus_x_y_table*>(&d)) table->set_spectrometer_list(&list);
    });
  });
}
