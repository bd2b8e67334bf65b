/*
 * Drives one traverse axis through an exchangeable controller object and makes it a device that
 * text commands can move and requests can query. A replaceable factory supplies the controller
 * when a TMint_control_form is built; by default that controller moves nothing and gives a reason
 * for it. The form connects in initialize, and a successful open enables the drive and sets
 * timer_enabled, without which timer_tick does nothing. mint_traverse owns the form, turns
 * commands into its moves and stores its settings. Loading a configuration ends in initialize, so
 * it can connect and enable the drive by itself.
 */
#include "acquisition/mint_traverse.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "core/asked_numbers.h"
#include "core/generations.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"

namespace {

// The function-local static is built on first use, so a factory can be installed even while other
// static objects are still being set up.
std::function<std::unique_ptr<mint_controller>()>& controller_factory() {
  static std::function<std::unique_ptr<mint_controller>()> f = [] { return std::make_unique<no_mint_controller>(); };
  return f;
}

// Fixed to one decimal, so 12.34 gives "12.3"; the largest float needs about 42 characters, which
// the 64 hold.
std::string one_decimal(float v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.1f", static_cast<double>(v));
  return b;
}

void mint_message(const std::string& text) {
  user_interaction_service().show_message("Information", text, message_kind::information);
}

}  // namespace

// An installed factory serves only forms built afterwards; an existing form keeps the controller
// it owns. An empty function is replaced here because the form's constructor calls the factory
// without testing it.
void set_mint_controller_factory(std::function<std::unique_ptr<mint_controller>()> factory) {
  if (!factory) factory = [] { return std::make_unique<no_mint_controller>(); };
  controller_factory() = std::move(factory);
}

std::string no_mint_controller::unavailable_reason() const {
  return "The MINT motion controller interface is not installed on this computer: the MINT traverse cannot "
         "connect to its controller and does not move.";
}

// ----- the simulated axis -----

simulated_mint_axis::simulated_mint_axis()
    : now_ms([] {
        // A steady clock never runs backwards, so changes of the system time do not upset jog
        // distances. Replacing now_ms lets a caller decide how much time passes.
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
      }) {}

void simulated_mint_axis::set_ethernet_controller_link(const std::string& address) { link = address; }

bool simulated_mint_axis::device_open() {
  for (const auto& a : reachable)
    if (!a.empty() && a == link) return true;
  return false;
}

// Motion is worked out only when someone asks: jog speed times the time since the last call. At
// 100 mm/s and 250 ms the position grows by 100 * 250 / 1000 = 25 mm, then is held within 0 to
// 1000.
void simulated_mint_axis::advance() {
  const double now = now_ms();
  if (jog != 0.0f && enabled) {
    position += static_cast<float>(jog * (now - last_ms_) / 1000.0);
    position = std::min(1000.0f, std::max(0.0f, position));
  }
  // The time is noted even while the axis stands still, otherwise a later jog would be credited
  // with the idle time before it.
  last_ms_ = now;
}

float simulated_mint_axis::pos() {
  advance();
  return position;
}

void simulated_mint_axis::do_go_1() {
  calls.push_back("DoGo1");
  // The move has no duration: the axis stands at the target at once, limited to its travel, so a
  // target of 1200 ends at 1000. With the drive off the call is recorded but the position stays.
  if (enabled) position = std::min(1000.0f, std::max(0.0f, target));
}

void simulated_mint_axis::set_jog(float s) {
  // The time up to now must be settled at the old speed before the new one takes effect; a stop
  // would otherwise lose the distance travelled since the last poll.
  advance();
  jog = s;
  calls.push_back("Jog " + one_decimal(s));
}

void simulated_mint_axis::set_net_integer(int index, std::int32_t value) {
  if (index == 35 && value == 1) {
    homing = 2;
    homing_polls = 0;
  }
}

std::int32_t simulated_mint_axis::net_integer(int index) {
  if (index != 36) return 0;
  // Homing advances by being read. After a start the first read returns 2; the second raises
  // homing_polls to 2, puts position and target at 0 and returns 3. Later reads stay at 3 until a
  // new start.
  if (homing == 2 && ++homing_polls >= 2) {
    homing = 3;
    position = target = 0.0f;
  }
  return homing;
}

// Names are matched exactly as program, a dot and variable; on a miss value is left untouched.
bool simulated_mint_axis::variable_data(const std::string& program, const std::string& variable, float& value) {
  for (const auto& [name, v] : variables)
    if (name == program + "." + variable) {
      value = v;
      return true;
    }
  return false;
}

// ----- the window -----

TMint_control_form::TMint_control_form() : controller(controller_factory()()) {}

// The reason is asked for first, so a computer without an interface gets an explanation in a
// message, while a controller that merely does not open only changes the form's state and label.
// The link has to be set before device_open, which in the simulated axis checks it.
void TMint_control_form::initialize() {
  if (const std::string reason = controller->unavailable_reason(); !reason.empty()) {
    raise_communication_error();
    mint_message(reason);
    return;
  }
  controller->set_ethernet_controller_link(ethernet_link);
  if (controller->device_open())
    start_operation();
  else
    raise_communication_error();
}

void TMint_control_form::start_operation() {
  manual_mode_enabled = true;
  calibration_enabled = true;
  status_label = "Communication OK";
  enable_drive();
  timer_enabled = true;
}

void TMint_control_form::raise_communication_error() {
  manual_mode_enabled = false;
  timer_enabled = false;
  status_label = "Axis communication error!";
}

// Returns without a change when the device is not open. The 50 ms pause after the error clear
// blocks the calling thread before the speed is sent.
void TMint_control_form::enable_drive() {
  if (!controller->device_open()) return;
  controller->set_drive_enable(true);
  controller->do_error_clear(3, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  drive_label = "Drive enabled";
  controller->set_speed(speed);
}

// The order matters: move_a sets the target and do_go_1 starts the motion towards it.
void TMint_control_form::move_to_mm(float position) {
  controller->move_a(position);
  controller->do_go_1();
}

// user_position changes only for text that converts, so a rejected entry neither moves the axis
// nor alters what store_config writes.
bool TMint_control_form::move_to_field(const std::string& text) {
  float v = 0;
  if (!number_from_string(trim(text), v)) {
    mint_message(text + " could not be converted to a number. Enter again ...");
    return false;
  }
  user_position = v;
  move_to_mm(v);
  return true;
}

bool TMint_control_form::set_speed_field(const std::string& text) {
  float v = 0;
  if (!number_from_string(trim(text), v)) {
    mint_message(text + " could not be converted to a number. Enter again ...");
    return false;
  }
  speed = v;
  controller->set_speed(v);
  return true;
}

namespace {
// When the dialog yields no number, value stays as it was and the false result keeps the caller
// from rewriting its label.
bool ask_position(const char* caption, const char* prompt, float& value) {
  const auto v = ask_single(caption, prompt, one_decimal(value));
  if (v) value = *v;
  return v.has_value();
}
}  // namespace

void TMint_control_form::enter_dark_position() {
  if (ask_position("Dark position", "Enter dark position: ", dark_position))
    dark_label = "Dark position: " + one_decimal(dark_position);
}

void TMint_control_form::enter_reference_position() {
  if (ask_position("Reference position", "Enter reference position: ", reference_position))
    reference_label = "Reference position: " + one_decimal(reference_position);
}

void TMint_control_form::take_current_as_dark() {
  dark_position = controller->pos();
  dark_label = "Dark position: " + one_decimal(dark_position);
}

void TMint_control_form::take_current_as_reference() {
  reference_position = controller->pos();
  reference_label = "Reference position: " + one_decimal(reference_position);
}

void TMint_control_form::home() {
  controller->set_net_integer(35, 1);
  controller->home();
}

// The speed stays set until jog_released sends 0, so each press needs its release. Forward is the
// positive speed, towards larger positions in the simulated axis.
void TMint_control_form::jog_pressed(bool forward) {
  if (controller->drive_enable()) controller->set_jog(forward ? 100.0f : -100.0f);
}

void TMint_control_form::jog_released() {
  if (controller->drive_enable()) controller->set_jog(0.0f);
}

void TMint_control_form::read_trigger() {
  float v = 0;
  // A variable that cannot be read leaves trigger_value at its last reading, and evaluate_request
  // then answers with that.
  if (controller->variable_data(trigger_program, trigger_variable, v)) trigger_value = v;
}

void TMint_control_form::timer_tick() {
  if (!timer_enabled) return;
  axis_position = controller->pos();
  reverse_limit = controller->limit_reverse();
  forward_limit = controller->limit_forward();
  home_status_val = controller->net_integer(36);
  // The label follows states 1 to 3; with another value the previous text stays.
  if (home_status_val == 1) homing_label = "Homing is required";
  if (home_status_val == 2) homing_label = "Homing in progress ...";
  if (home_status_val == 3) {
    homing_label = "Homing complete";
    manual_mode_enabled = true;
  }
  drive_label = controller->drive_enable() ? "Drive enabled" : "Drive disabled";
}

// ----- the device -----

mint_traverse::mint_traverse(void* parent_window)
    : generic_spectrometer(parent_window), mint_control(std::make_unique<TMint_control_form>()) {
  type_spec = "MINT traverse";
  name = type_spec;
  required_object_generation = 4.08f;
  no_spectra = 0;
  ellipsometry = false;
}

mint_traverse::~mint_traverse() = default;

bool mint_traverse::object_command(const std::string& object_name_text, const std::string& command) {
  if (lower_trimmed(object_name_text) != lower_trimmed(name)) return false;
  const std::string c = lower_trimmed(command);
  TMint_control_form& w = *mint_control;
  // Called only after a prefix has matched, so substr(n) cannot start past the end. "move to mm
  // 250" leaves "250" and gives 250.0; text that does not convert counts as 0.
  const auto rest_as_integer = [&](std::size_t n) {
    std::int32_t v = 0;
    if (!integer_from_string(trim(c.substr(n)), v)) v = 0;
    return static_cast<float>(v);
  };
  bool handled = false;
  if (c.substr(0, 16) == "move to position") {
    w.move_to_mm(rest_as_integer(16));
    handled = true;
  }
  if (c.substr(0, 10) == "move to mm") {
    w.move_to_mm(rest_as_integer(10));
    handled = true;
  }
  if (c == "move to dark position") {
    w.move_to_dark();
    handled = true;
  }
  if (c == "move to home position") {
    w.move_to_mm(0.0f);
    handled = true;
  }
  if (c == "move to reference position") {
    w.move_to_reference();
    handled = true;
  }
  if (c == "edit") {
    edit();
    handled = true;
  }
  return handled;
}

// Keys are matched by prefix and with case, so longer texts that start with a key are answered
// too. value is written only when the result is true.
bool mint_traverse::evaluate_request(const std::string& request, float& value) {
  if (!mint_control) return false;
  TMint_control_form& w = *mint_control;
  const auto starts = [&](const char* key) { return request.rfind(key, 0) == 0; };
  // Without a controller interface there is no position to answer.
  if (!w.controller->unavailable_reason().empty()) return false;
  if (starts("position_mm") || starts("position")) {
    value = w.controller->pos();
    return true;
  }
  if (starts("trigger value")) {
    w.read_trigger();
    value = w.trigger_value;
    return true;
  }
  if (starts("trigger threshold")) {
    value = w.trigger_threshold;
    return true;
  }
  return false;
}

// The write order here and the read order in load_config must stay identical. The trigger fields
// are written only for versions above 4.09, and load_config tests the file's version against the
// same limit.
void mint_traverse::store_config(object_stream& s) {
  generic_spectrometer::store_config(s);
  const TMint_control_form& w = *mint_control;
  save_string_to_stream(w.ethernet_link, s);
  for (float v : {w.speed, w.dark_position, w.reference_position, w.user_position}) s.write_f32(v);
  if (generation_above(program_object_version, 4.09L)) {
    s.write_f32(w.trigger_threshold);
    save_string_to_stream(w.trigger_program, s);
    save_string_to_stream(w.trigger_variable, s);
  }
}

void mint_traverse::load_config(object_stream& s) {
  generic_spectrometer::load_config(s);
  TMint_control_form& w = *mint_control;
  w.ethernet_link = load_string_from_stream(s);
  for (float* v : {&w.speed, &w.dark_position, &w.reference_position, &w.user_position}) *v = s.read_f32();
  if (generation_above(file_object_version, 4.09L)) {
    w.trigger_threshold = s.read_f32();
    w.trigger_program = load_string_from_stream(s);
    w.trigger_variable = load_string_from_stream(s);
  } else {
    // Files up to 4.09 carry no trigger fields, so fixed values replace whatever the form held
    // before.
    w.trigger_threshold = 0.5f;
    w.trigger_program = "ParentTask";
    w.trigger_variable = "glStart_trig";
  }
  w.dark_label = "Dark position: " + one_decimal(w.dark_position);
  w.reference_label = "Reference position: " + one_decimal(w.reference_position);
  // Has to come last: connecting uses the loaded address, and enable_drive sends the loaded speed.
  w.initialize();
}

void register_mint_device_type() {
  // Repeated calls add the type once. The registered text is the same as type_spec in the
  // constructor.
  static std::once_flag once;
  std::call_once(once, [] {
    object_types().add(device_family, "MINT traverse", [](const std::string&) -> std::unique_ptr<vexor_object> {
      return std::make_unique<mint_traverse>();
    });
  });
}
