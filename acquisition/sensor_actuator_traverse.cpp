// The stepper traverse of the sensor and actuator family: its panel state and its device.
#include "acquisition/sensor_actuator_devices.h"

#include <QTimer>
#include <cmath>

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

// ===== Ttraverse_control =====

Ttraverse_control::Ttraverse_control() : poll_timer(std::make_unique<QTimer>()) {
  // Upward and downward step counts live in the shutter's position fields.
  shutter_open_position = 1000;
  shutter_closed_position = -1000;
  // The interval is only set here; go_to starts the timer, and it then checks the motor ten times
  // a second.
  poll_timer->setInterval(100);
  QObject::connect(poll_timer.get(), &QTimer::timeout, [this] {
    // The exception has to be caught inside this slot, because Qt does not support exceptions that
    // travel through its event loop.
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

// Defined here, where QTimer is a complete type, which the unique_ptr needs to delete it.
Ttraverse_control::~Ttraverse_control() = default;

// Makes a new bus on every call, so a changed host or port takes effect. A blank host ends the
// setup early without an error and leaves the bus unconnected; the motor settings need a
// connection and therefore come last.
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
  // One acceleration value fills both ramp arguments, so speeding up and slowing down use the same
  // ramp.
  call(stepper::set_speed_ramping, brick_payload().u16(u16(shutter_acceleration)).u16(u16(shutter_acceleration)));
}

std::int32_t Ttraverse_control::current_position() {
  return brick_reader(call(stepper::get_current_position, brick_payload(), true)).i32();
}

std::int32_t Ttraverse_control::remaining_steps() {
  return brick_reader(call(stepper::get_remaining_steps, brick_payload(), true)).i32();
}

// A target is accepted from 0 to max_position, both included, and only at standstill. The range is
// tested first, so a target outside it costs no bus call.
bool Ttraverse_control::position_ok(std::int32_t p) { return p >= 0 && p <= max_position && remaining_steps() == 0; }

// Moves to an absolute position. The poll starts for a refused target as well: it follows a move
// that is still running, or stops at the first tick that finds no steps left.
void Ttraverse_control::go_to(std::int32_t p) {
  if (position_ok(p)) {
    call(stepper::enable, brick_payload());
    // The motor takes relative steps, so the current position is subtracted: from 300, a target of
    // 1200 sends 900 and a target of 100 sends -200.
    call(stepper::set_steps, brick_payload().i32(p - current_position()));
  }
  wait_timer = true;
  poll_timer->start();
  update_position_label();
}

// Rounds to the nearest whole step: with 0.05 mm per step, 12.5 mm becomes step 250. mm_per_step
// must not be zero.
void Ttraverse_control::go_to_mm(float mm) { go_to(static_cast<std::int32_t>(std::lround(mm / mm_per_step))); }

// Renumbers the present place as 0 without moving. The stored dark and reference positions keep
// their numbers and so refer to other places afterwards.
void Ttraverse_control::set_home() { call(stepper::set_current_position, brick_payload().i32(0)); }

// Does not block: it is one check per timer tick. At zero remaining steps it ends the poll and
// switches off the driver that go_to enabled.
void Ttraverse_control::wait_for_stepper_to_finish() {
  if (remaining_steps() == 0) {
    wait_timer = false;
    poll_timer->stop();
    call(stepper::disable, brick_payload());
  }
  update_position_label();
}

void Ttraverse_control::update_position_label() {
  // The remaining steps decide the text: during a move the label counts them down, and the
  // position is read only at standstill.
  const std::int32_t left = remaining_steps();
  if (left != 0) {
    position_label = " ... moving ...(" + std::to_string(left) + " steps to go)";
    return;
  }
  const std::int32_t p = current_position();
  // Shows steps and whole millimetres: 1234 steps of 0.05 mm are 61.7 mm and give "1234   (62)".
  position_label = std::to_string(p) + "   (" +
                   std::to_string(std::lround(static_cast<double>(p) * static_cast<double>(mm_per_step))) + ")";
}

std::vector<panel_field> Ttraverse_control::panel_fields() {
  auto f = connection_fields(*this);
  // The slot that holds the pointer tells the field's type: integers use the second slot after the
  // label, floats the one after it.
  f.push_back({"Channel", nullptr, &channel});
  f.push_back({"Steps for upward movement", nullptr, &shutter_open_position});
  f.push_back({"Steps for downward movement", nullptr, &shutter_closed_position});
  f.push_back({"Speed", nullptr, &shutter_speed});
  f.push_back({"Acceleration", nullptr, &shutter_acceleration});
  f.push_back({"mm per step", nullptr, nullptr, &mm_per_step});
  return f;
}

std::vector<panel_button> Ttraverse_control::panel_buttons() {
  // The actions capture this, so the buttons must not be used once the control is gone.
  return {{"Move up", [this] { move_up(); }, {}},
          {"Move down", [this] { move_down(); }, {}},
          {"Set home", [this] { set_home(); }, {}},
          {"Go home", [this] { go_to(0); }, {}},
          {"Set dark", [this] { dark_position = current_position(); }, {}},
          {"Go to dark pos.", [this] { go_to(dark_position); }, {}},
          {"Set ref.", [this] { reference_position = current_position(); }, {}},
          {"Go to reference pos.", [this] { go_to(reference_position); }, {}}};
}


// ----- traverse -----

zamp_traverse::zamp_traverse(void* parent) : zamp_device(parent), traverse_control_form(std::make_unique<Ttraverse_control>()) {
  type_spec = name = "ZAMP traverse";
  required_object_generation = 4.02f;
  no_spectra = 0;
  ellipsometry = false;
}

// Commands are matched on c, but numbers are read from the original text. The offsets 16 and 10
// are the lengths of "move to position" and "move to mm", so they must change with those words.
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
  // The longer name has to be tested first, since "position" is also a prefix of "position_mm" and
  // would answer in steps.
  if (r.rfind("position_mm", 0) == 0) value = w.position_in_mm();
  else if (r.rfind("position", 0) == 0) value = static_cast<float>(w.current_position());
  else return false;
  return true;
}

// Edited connection and motion values reach the motor only through a new initialize, which may
// throw brick_error.
void zamp_traverse::after_edit() {
  Ttraverse_control& w = *traverse_control_form;
  w.initialize();
}

void zamp_traverse::store_fields(object_stream& s) {
  const Ttraverse_control& w = *traverse_control_form;
  save_string_to_stream(w.host, s);
  save_string_to_stream(w.uid, s);
  // The order of these nine integers is the stream format; load_fields reads them in the same
  // order.
  for (std::int32_t v : {w.port, w.channel, w.shutter_open_position, w.shutter_closed_position, w.shutter_speed,
                         w.shutter_acceleration, w.max_position, w.dark_position, w.reference_position})
    s.write_i32(v);
  s.write_f32(w.mm_per_step);
  s.write_i32(static_cast<std::int32_t>(w.sample_position.size()));
  for (std::int32_t p : w.sample_position) s.write_i32(p);
}

// Fills the fields only; neither the bus nor the motor is touched here.
void zamp_traverse::load_fields(object_stream& s) {
  Ttraverse_control& w = *traverse_control_form;
  w.host = load_string_from_stream(s);
  w.uid = load_string_from_stream(s);
  for (std::int32_t* v : {&w.port, &w.channel, &w.shutter_open_position, &w.shutter_closed_position, &w.shutter_speed,
                          &w.shutter_acceleration, &w.max_position, &w.dark_position, &w.reference_position})
    *v = s.read_i32();
  w.mm_per_step = s.read_f32();
  // Each position takes four bytes, so a count of 5 needs at least 20 remaining. The test comes
  // before the vector is sized, which keeps a damaged count from causing a huge allocation.
  const std::int32_t n = s.read_i32();
  // Every count is checked against what the stream still holds.
  if (n < 0 || static_cast<std::size_t>(n) * 4 > s.remaining()) throw stream_error("sample position count out of range");
  // Kept equal to the vector's size, which is the count that store_fields writes.
  w.number_of_sample_positions = n;
  w.sample_position.assign(static_cast<std::size_t>(n), 0);
  for (std::int32_t& p : w.sample_position) p = s.read_i32();
}
