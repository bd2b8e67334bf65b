#pragma once
// The MICOS Corvus x-y table: ASCII command lines ending in "\r\n" over a
// serial port (19200 baud, 8N1, no flow control). Positions in mm; the user
// coordinate of an axis is the controller coordinate minus the user origin.
// Commands: "p" (answer "x y"), "x y m" absolute move (two decimals),
// "cal" origin search, "rm" axis range; scripts may send any line.
//
// Stored after the device: home, dark, reference, user position Single |
// port index, speed, acceleration int32 | > 4.23: position range Single,
// colour sensor name, reference value, intensity threshold Single |
// > 4.24: glass factor, offset Single | > 4.5: OPC client object text |
// > 4.52: three OPC item names | > 4.62: search threshold Single |
// > 4.82: user origin x, y Single.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/acquisition_device.h"
#include "acquisition/serial_line.h"

class nv_spectrometer_list;

// The control window's state and operations (the window in gui/ shows it).
class Tcorvus_control_form {
 public:
  Tcorvus_control_form();
  float current_position_x = 0.0f, current_position_y = 0.0f;
  float user_origin_x = 0.0f, user_origin_y = 0.0f;
  std::string last_response;
  float glass_position_mm_offset = 1000.0f, glass_position_mm_factor = 0.00390625f;
  float dark_position = 0.0f, reference_position = 0.0f, user_position = 0.0f, home_position = 0.0f;
  float position_range = 400000.0f, position_reference_value = 0.5f, sensor_intensity_threshold = 5000.0f,
        search_threshold = 0.0f;
  std::int32_t max_positioning_speed = 200000, max_positioning_acceleration = 10000;
  std::int32_t comm_port_index = 5;  // "COM6"
  bool waiting_for_response = false;
  std::int32_t error_code = 0;
  std::string color_sensor_name = "cs";
  std::string opc_client_object, opc_tag_error_code, opc_tag_position, opc_tag_ready;
  nv_spectrometer_list* my_spectrometer_list = nullptr;
  // Fields of the window as texts.
  std::string speed_field = "200000", acceleration_field = "10000";
  // The port used: the entry of comm_port_index in stage_port_list unless a
  // device path was given (port_name).
  std::string port_name;
  std::vector<std::string> memo;  // "Corvus response:"
  std::string status_label = "Status: Not ready", position_label = "Position: ---";
  bool connection_active = false;

  bool initialize();
  void disconnect();
  void send_command(const std::string& text);
  void wait_for_response(int ms);
  void received(const std::string& chunk);
  static void convert_string_with_blank_separator_to_coordinates(const std::string& text, float& x, float& y);
  void get_current_position();
  void go_to_user_position(float x, float y);
  void go_to_user_position_as_string(const std::string& text);
  float user_position_x() const { return current_position_x - user_origin_x; }
  float user_position_y() const { return current_position_y - user_origin_y; }
  void set_user_origin_dialog();
  void set_speed();
  void set_acceleration();
  void search_origin() { send_command("cal"); }
  void search_axis_maxima() { send_command("rm"); }

 private:
  void add_memo_line(const std::string& line);
  void update_position_label();
  serial_line line_;
  // Characters received since the last command: an answer in several
  // chunks is kept whole.
  std::string since_command_;
};

class micos_corvus_x_y_table : public generic_spectrometer {
 public:
  explicit micos_corvus_x_y_table(void* parent_window = nullptr);
  ~micos_corvus_x_y_table() override;
  std::unique_ptr<Tcorvus_control_form> corvus_control;

  void set_spectrometer_list(nv_spectrometer_list* list) { corvus_control->my_spectrometer_list = list; }
  vexor_object* get_subobject() override { return nullptr; }
  std::string name_of_spectrum(int) override { return {}; }
  void acquire() override {}
  void edit() override;
  bool object_command(const std::string& object_name, const std::string& command) override;
  bool evaluate_request(const std::string& request, float& value) override;
  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;
};

void register_corvus_device_type();
