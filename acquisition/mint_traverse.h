#pragma once
// The MINT traverse: one axis of a MINT motion controller reached over
// Ethernet through a controller interface. A program on the controller homes
// the axis (net integer 35 starts it, 36 reports 1 required, 2 running,
// 3 complete) and publishes a trigger variable. The window polls position,
// limits, homing and drive state once a second while connected.
//
// The controller is reached through the vendor's controller interface. This
// system has none for Linux: the default controller says so and moves
// nothing. Tests and demonstrations install `simulated_mint_axis` (or
// another controller) through set_mint_controller_factory.
//
// Stored after the device: address (stream string) | speed, dark,
// reference, user position Single | > 4.09: trigger threshold Single,
// trigger program and variable (stream strings).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "acquisition/acquisition_device.h"

// The operations the window calls, all on axis 0.
class mint_controller {
 public:
  virtual ~mint_controller() = default;
  virtual void set_ethernet_controller_link(const std::string& address) = 0;
  virtual bool device_open() = 0;
  virtual float pos() = 0;
  virtual void move_a(float target) = 0;
  virtual void do_go_1() = 0;
  virtual void set_speed(float speed) = 0;
  virtual bool drive_enable() = 0;
  virtual void set_drive_enable(bool on) = 0;
  virtual void do_error_clear(int a, int b) = 0;
  virtual void set_jog(float speed) = 0;
  virtual bool limit_reverse() = 0;
  virtual bool limit_forward() = 0;
  virtual void set_net_integer(int index, std::int32_t value) = 0;
  virtual std::int32_t net_integer(int index) = 0;
  virtual std::int32_t home() = 0;
  // A controller variable of a program; false when there is none.
  virtual bool variable_data(const std::string& program, const std::string& variable, float& value) = 0;
  // Why no controller can be reached at all (no interface on this
  // computer); empty for a working interface.
  virtual std::string unavailable_reason() const { return {}; }
};

// The controller of a computer without the vendor's controller interface:
// never open, moves nothing, reads nothing.
class no_mint_controller : public mint_controller {
 public:
  void set_ethernet_controller_link(const std::string&) override {}
  bool device_open() override { return false; }
  float pos() override { return 0.0f; }
  void move_a(float) override {}
  void do_go_1() override {}
  void set_speed(float) override {}
  bool drive_enable() override { return false; }
  void set_drive_enable(bool) override {}
  void do_error_clear(int, int) override {}
  void set_jog(float) override {}
  bool limit_reverse() override { return false; }
  bool limit_forward() override { return false; }
  void set_net_integer(int, std::int32_t) override {}
  std::int32_t net_integer(int) override { return 0; }
  std::int32_t home() override { return 0; }
  bool variable_data(const std::string&, const std::string&, float&) override { return false; }
  std::string unavailable_reason() const override;
};

// An axis of 0 to 1000 mm with limit switches at both ends, homing that runs
// for two polls, a jog speed in mm/s and controller variables. Reachable at
// the addresses in `reachable` ("" never).
class simulated_mint_axis : public mint_controller {
 public:
  simulated_mint_axis();
  std::function<double()> now_ms;  // the clock of jog motion
  std::vector<std::string> reachable{"192.168.100.1"};
  std::string link;
  float position = 500.0f, target = 500.0f, speed = 0.0f, jog = 0.0f;
  bool enabled = false;
  std::int32_t homing = 1;  // net integer 36
  int homing_polls = 0;
  std::vector<std::pair<std::string, float>> variables{{"ParentTask.gbStart_trig", 0.0f}};
  std::vector<std::string> calls;

  void set_ethernet_controller_link(const std::string& address) override;
  bool device_open() override;
  float pos() override;
  void move_a(float t) override { target = t; calls.push_back("MoveA"); }
  void do_go_1() override;
  void set_speed(float s) override { speed = s; }
  bool drive_enable() override { return enabled; }
  void set_drive_enable(bool on) override { enabled = on; }
  void do_error_clear(int, int) override { calls.push_back("DoErrorClear"); }
  void set_jog(float s) override;
  bool limit_reverse() override { return pos() <= 0.0f; }
  bool limit_forward() override { return pos() >= 1000.0f; }
  void set_net_integer(int index, std::int32_t value) override;
  std::int32_t net_integer(int index) override;
  std::int32_t home() override { return homing; }
  bool variable_data(const std::string& program, const std::string& variable, float& value) override;

 private:
  void advance();
  double last_ms_ = 0.0;
};

// An empty factory restores the program's own (no_mint_controller).
void set_mint_controller_factory(std::function<std::unique_ptr<mint_controller>()> factory);

class TMint_control_form {
 public:
  TMint_control_form();
  std::unique_ptr<mint_controller> controller;
  std::string ethernet_link = "192.168.100.1";
  float axis_position = 0.0f;
  std::int32_t home_status_val = 0;
  bool reverse_limit = false, forward_limit = false;
  float dark_position = 0.0f, reference_position = 0.0f, user_position = 0.0f;
  float speed = 100.0f;
  float trigger_value = 0.0f, trigger_threshold = 0.0f;
  std::string trigger_program = "ParentTask", trigger_variable = "gbStart_trig";
  bool timer_enabled = false;
  bool manual_mode_enabled = false, calibration_enabled = false;
  std::string status_label = "Not connected", homing_label, drive_label = "Drive disabled";
  std::string dark_label = "Dark position: ---", reference_label = "Reference position: ---";

  void initialize();
  void start_operation();
  void raise_communication_error();
  void enable_drive();
  void move_to_mm(float position);
  void move_to_dark() { move_to_mm(dark_position); }
  void move_to_reference() { move_to_mm(reference_position); }
  // "Move to" and "Set speed to" with their field texts; false (and the
  // message) when the text is no number.
  bool move_to_field(const std::string& text);
  bool set_speed_field(const std::string& text);
  void enter_dark_position();
  void enter_reference_position();
  void take_current_as_dark();
  void take_current_as_reference();
  void home();
  void jog_pressed(bool forward);
  void jog_released();
  void read_trigger();
  void timer_tick();
};

class mint_traverse : public generic_spectrometer {
 public:
  explicit mint_traverse(void* parent_window = nullptr);
  ~mint_traverse() override;
  std::unique_ptr<TMint_control_form> mint_control;

  std::string name_of_spectrum(int) override { return {}; }
  void acquire() override {}
  void edit() override { mint_control->initialize(); }
  bool object_command(const std::string& object_name, const std::string& command) override;
  bool evaluate_request(const std::string& request, float& value) override;
  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;
};

void register_mint_device_type();
