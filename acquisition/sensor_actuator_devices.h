#pragma once
// The sensor and actuator family ("ZAMP" devices): a servo shutter, a
// stepper traverse, a colour sensor, a temperature sensor, a solid state
// relay, a dual relay and an illuminated push button, each a module behind a
// brick daemon (brick_bus.h) addressed by its UID.
//
// Module functions used (function ids of the brick protocol):
//   servo brick     enable 1, disable 2, set position 4, set velocity 7,
//                   set acceleration 10, set output voltage 12, set pulse
//                   width 14, set degree 16, set period 18, servo current 20,
//                   overall current 21
//   stepper brick   set max velocity 1, set speed ramping 4, set current
//                   position 7, current position 8, set steps 11, remaining
//                   steps 13, set step mode 14, set motor current 22,
//                   enable 24, disable 25
//   colour          colour 1 (r, g, b, c uint16), light on 10, light off 11,
//                   set config 13 (gain, integration time), illuminance 15
//   temperature     temperature 1 (int16, 1/100 degree Celsius)
//   solid state     set state 1, state 2
//   dual relay      set state 1 (relay 1, relay 2), state 2
//   RGB button      set colour 1 (r, g, b), colour 2, callback 4 (button
//                   state: 0 pressed, 1 released)
//
// The devices catch the errors of the bus at their entry points (commands,
// requests, acquire, edit, loading): the message board gets the device name
// and the reason, the value asked for stays as it was, and an unattended
// engine goes on.
//
// Storage after the device data:
//   shutter, temperature sensor, relays: host, uid (stream strings); port,
//     channel, open position, closed position, speed, acceleration (int32);
//     > 4.16: pulse width, pulse width delta (int32; older: 1000, 10)
//   traverse: host, uid; port, channel, steps up, steps down, speed,
//     acceleration, max position, dark position, reference position (int32);
//     mm per step (Single); sample position count and positions (int32)
//   colour sensor: host, uid; port (int32); > 4.22: gain and integration
//     time indices (one byte each; older: 2 and 3)
//   RGB button: nothing of its own.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/brick_bus.h"
#include "acquisition/colour_sensor_source.h"
#include "acquisition/acquisition_device.h"
#include "acquisition/peripheral_panel.h"

class nv_spectrometer_list;
class QTimer;

inline constexpr const char* brick_default_host = "localhost";

// ----- windows (their state and operations; gui/ shows them as panels) -----

class Tshutter_control : public peripheral_panel {
 public:
  Tshutter_control();
  ~Tshutter_control() override;
  std::string host, uid;
  std::int32_t port = 4223, channel = 0;
  std::int32_t shutter_open_position = 8500, shutter_closed_position = 0, shutter_speed = 1000,
               shutter_acceleration = 1000, pulse_width = 1000, pulse_width_delta = 10;
  std::unique_ptr<brick_bus> ipcon;

  virtual void open_shutter();
  virtual void close_shutter();
  virtual void initialize();
  // Connects a missing or broken connection (no host: nothing).
  bool establish_connection();
  bool connected() const { return ipcon && ipcon->is_connected(); }
  std::uint32_t module_uid() const;  // throws brick_error for a UID that is none
  // One call of the module of this window.
  std::vector<std::uint8_t> call(std::uint8_t function, const brick_payload& payload, bool response = false);

  // Servo functions (output, values).
  void servo_enable(int output);
  void servo_disable(int output);
  void servo_set_position(int output, int position);
  void servo_set_period(int output, int period);
  void servo_set_velocity(int output, int velocity);
  void servo_set_acceleration(int output, int acceleration);
  void servo_set_degree(int output, int minimum, int maximum);
  void servo_set_pulse_width(int output, int minimum, int maximum);
  int servo_current(int output);
  int overall_current();
  // The settings file of line pairs; then initialize.
  bool read_ini_file(const std::string& file_name);

  std::string panel_caption() const override { return "Shutter control"; }
  std::string panel_title() const override { return "QX-SP shutter control"; }
  std::vector<panel_field> panel_fields() override;
  std::vector<panel_button> panel_buttons() override;
};

class Ttemperature_sensor_form : public Tshutter_control {
 public:
  Ttemperature_sensor_form();
  float the_temperature = 0.0f;
  std::string temperature_label = "---";
  void initialize() override;
  float read_temperature();
  std::string panel_caption() const override { return "Temperature sensor"; }
  std::string panel_title() const override { return "ZAMP temperature sensor"; }
  std::vector<panel_field> panel_fields() override;
  std::vector<std::string> panel_labels() override { return {temperature_label}; }
  std::vector<panel_button> panel_buttons() override;
};

class zamp_RGB_button;
class Tzamp_rgb_button_form : public Ttemperature_sensor_form {
 public:
  Tzamp_rgb_button_form();
  zamp_RGB_button* my_boss = nullptr;
  std::string caption = "zamp_rgb_button_form";
  void initialize() override;
  void set_color(int r, int g, int b);
  std::array<int, 3> get_color();
  // "Set color": shows the current colour, then lights the button blue.
  void set_color_click();
  // A button-state event of the module.
  void button_state_changed(int state);
  std::string panel_caption() const override { return caption; }
  std::string panel_title() const override { return "ZAMP remote RGB button"; }
  std::vector<panel_field> panel_fields() override;
  std::vector<std::string> panel_labels() override { return {}; }
  std::vector<panel_button> panel_buttons() override;
};

class Tsolid_state_relay_control : public Tshutter_control {
 public:
  Tsolid_state_relay_control();
  bool is_open = true;
  std::string state_label = "---";
  void open_shutter() override;
  void close_shutter() override;
  void initialize() override;
  void read_state();
  std::string panel_caption() const override { return "Solid state relay"; }
  std::string panel_title() const override { return "ZAMP solid state relay"; }
  std::vector<panel_field> panel_fields() override;
  std::vector<std::string> panel_labels() override { return {state_label}; }
  std::vector<panel_button> panel_buttons() override;
};

class Tdual_relay_control : public Tshutter_control {
 public:
  Tdual_relay_control();
  bool is_open = true;
  std::string state_label = "---";
  void open_shutter() override;
  void close_shutter() override;
  void initialize() override;
  std::array<bool, 2> read_state();
  void set_relay(int relay, bool on);
  std::string panel_caption() const override { return "Dual relay"; }
  std::string panel_title() const override { return "ZAMP dual relay"; }
  std::vector<panel_field> panel_fields() override;
  std::vector<std::string> panel_labels() override { return {state_label}; }
  std::vector<panel_button> panel_buttons() override;
};

class Ttraverse_control : public Tshutter_control {
 public:
  Ttraverse_control();
  std::string position_label = "---";
  bool wait_timer = false;  // the 100 ms poll runs while the stepper moves
  std::int32_t max_position = 100000, dark_position = 10000, reference_position = 20000;
  std::int32_t number_of_sample_positions = 1;
  std::vector<std::int32_t> sample_position{0};
  float mm_per_step = 0.01f;

  void initialize() override;
  void set_motion_parameters();
  std::int32_t current_position();
  std::int32_t remaining_steps();
  bool position_ok(std::int32_t p);
  void go_to(std::int32_t p);
  void go_to_mm(float mm);
  float position_in_mm() { return static_cast<float>(current_position()) * mm_per_step; }
  void move_up() { go_to(current_position() + shutter_open_position); }
  void move_down() { go_to(current_position() + shutter_closed_position); }
  void set_home();
  // The 100 ms poll: at rest the driver is switched off and the timer stops.
  void wait_for_stepper_to_finish();
  ~Ttraverse_control() override;
  void update_position_label();

  std::string panel_caption() const override { return "ZAMP traverse control"; }
  // The poll runs on the event loop while wait_timer is set.
  std::unique_ptr<QTimer> poll_timer;
  std::string panel_title() const override { return {}; }
  std::vector<panel_field> panel_fields() override;
  std::vector<std::string> panel_labels() override { return {position_label}; }
  std::vector<panel_button> panel_buttons() override;
};

class Tcolor_sensor_control : public Ttraverse_control {
 public:
  Tcolor_sensor_control();
  std::int32_t gain_selection = 3, integration_time_selection = 3;
  std::array<std::string, 4> color_labels{"R: ---", "G: ---", "B: ---", "C: ---"};
  static const std::vector<std::string>& gain_list();
  static const std::vector<std::string>& integration_time_list();

  void initialize() override;
  bool hardware_available() { return connected(); }
  void send_config();
  void light_on();
  void light_off();
  // No value without connection.
  std::optional<colour_reading> get_color_values();
  // -1 without connection.
  float illuminance();
  void get_color_values_click();

  std::string panel_caption() const override { return "Color sensor"; }
  std::string panel_title() const override { return "ZAMP color sensor control"; }
  std::vector<panel_field> panel_fields() override;
  std::vector<std::string> panel_labels() override {
    return {color_labels[0], color_labels[1], color_labels[2], color_labels[3]};
  }
  std::vector<panel_button> panel_buttons() override;
};

// ----- devices -----

// Common to the family: the device name check of commands, error reporting.
class zamp_device : public generic_spectrometer, public has_peripheral_panel {
 public:
  explicit zamp_device(void* parent = nullptr) : generic_spectrometer(parent) {}
  std::string name_of_spectrum(int channel) override { return channel == 1 ? "Reflectance" : std::string(); }
  void edit() override;
  bool object_command(const std::string& object_name, const std::string& command) override;
  bool evaluate_request(const std::string& request, float& value) override;
  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;
  nv_spectrometer_list* my_spectrometer_list = nullptr;

 protected:
  // The device's own command table (lower-cased, trimmed command; original
  // text); true when recognised. May throw brick_error.
  virtual bool device_command(const std::string& c, const std::string& original) = 0;
  // The device's own requests; false for the base's. May throw brick_error.
  virtual bool device_request(const std::string& r, float& value) {
    (void)r;
    (void)value;
    return false;
  }
  virtual bool uses_base_requests() const { return false; }
  virtual void store_fields(object_stream& stream) = 0;
  virtual void load_fields(object_stream& stream) = 0;
  // After loading and after OK in the window.
  virtual void after_load() = 0;
  virtual void after_edit() { after_load(); }
  void report(const brick_error& e) const;
};

class zamp_shutter : public zamp_device {
 public:
  explicit zamp_shutter(void* parent = nullptr);
  std::unique_ptr<Tshutter_control> shutter_control_form;
  peripheral_panel& panel() override { return *shutter_control_form; }

 protected:
  bool device_command(const std::string& c, const std::string& original) override;
  bool device_request(const std::string& r, float& value) override;
  void store_fields(object_stream& s) override;
  void load_fields(object_stream& s) override;
  void after_load() override { shutter_control_form->initialize(); }
};

class zamp_temperature_sensor : public zamp_device {
 public:
  explicit zamp_temperature_sensor(void* parent = nullptr);
  std::unique_ptr<Ttemperature_sensor_form> temperature_sensor;
  peripheral_panel& panel() override { return *temperature_sensor; }

 protected:
  bool device_command(const std::string& c, const std::string& original) override;
  bool device_request(const std::string& r, float& value) override;
  void store_fields(object_stream& s) override;
  void load_fields(object_stream& s) override;
  void after_load() override { temperature_sensor->initialize(); }
};

class zamp_solid_state_relay : public zamp_device {
 public:
  explicit zamp_solid_state_relay(void* parent = nullptr);
  std::unique_ptr<Tsolid_state_relay_control> solid_state_relay;
  peripheral_panel& panel() override { return *solid_state_relay; }

 protected:
  bool device_command(const std::string& c, const std::string& original) override;
  bool uses_base_requests() const override { return true; }
  void store_fields(object_stream& s) override;
  void load_fields(object_stream& s) override;
  void after_load() override { solid_state_relay->initialize(); }
};

class zamp_dual_relay : public zamp_device {
 public:
  explicit zamp_dual_relay(void* parent = nullptr);
  std::unique_ptr<Tdual_relay_control> dual_relay;
  peripheral_panel& panel() override { return *dual_relay; }

 protected:
  bool device_command(const std::string& c, const std::string& original) override;
  bool uses_base_requests() const override { return true; }
  void store_fields(object_stream& s) override;
  void load_fields(object_stream& s) override;
  void after_load() override { dual_relay->initialize(); }
};

class zamp_RGB_button : public zamp_device {
 public:
  explicit zamp_RGB_button(void* parent = nullptr);
  std::unique_ptr<Tzamp_rgb_button_form> rgb_button_form;
  peripheral_panel& panel() override { return *rgb_button_form; }
  void set_new_name(const std::string& text) override;
  // Runs a script element of the configuration by name (the device list's).
  void run_script(const std::string& name);

 protected:
  bool device_command(const std::string& c, const std::string& original) override;
  bool uses_base_requests() const override { return true; }
  void store_fields(object_stream&) override {}
  void load_fields(object_stream&) override;
  void after_load() override { rgb_button_form->initialize(); }
};

class zamp_traverse : public zamp_device {
 public:
  explicit zamp_traverse(void* parent = nullptr);
  std::unique_ptr<Ttraverse_control> traverse_control_form;
  peripheral_panel& panel() override { return *traverse_control_form; }
  std::string name_of_spectrum(int) override { return {}; }

 protected:
  bool device_command(const std::string& c, const std::string& original) override;
  bool device_request(const std::string& r, float& value) override;
  void store_fields(object_stream& s) override;
  void load_fields(object_stream& s) override;
  void after_load() override { traverse_control_form->initialize(); }
  void after_edit() override;
};

class zamp_color_sensor : public zamp_device, public colour_sensor_source {
 public:
  explicit zamp_color_sensor(void* parent = nullptr);
  std::unique_ptr<Tcolor_sensor_control> color_sensor_control_form;
  float r_relative = 0.0f, g_relative = 0.0f, b_relative = 0.0f, brightness_relative = 0.0f;
  peripheral_panel& panel() override { return *color_sensor_control_form; }
  void acquire() override;
  // colour_sensor_source
  void light_on() override;
  void light_off() override;
  std::optional<colour_reading> get_color_values() override;

 protected:
  bool device_command(const std::string& c, const std::string& original) override;
  bool device_request(const std::string& r, float& value) override;
  void store_fields(object_stream& s) override;
  void load_fields(object_stream& s) override;
  void after_load() override { color_sensor_control_form->initialize(); }
  void after_edit() override;
};

void register_zamp_device_types();
