#pragma once
// The Trinamic traverse: one stepper axis driven by a TMCL module over a
// serial port (9600 baud, 8N1, no flow control). Every command is a 9-byte
// frame
//   address (1) | command | type | motor (0) | value (int32, MSB first) | checksum
// where the checksum is the sum of bytes 0..7 modulo 256; the module answers
// with a 9-byte frame
//   reply address | module address | status | command | value (MSB first) | checksum.
// A reply whose checksum does not add up is taken as no reply (a garbled
// position must never move the axis).
//
// Commands: MVP 4/0 absolute move, SAP 5/4 maximum speed, SAP 5/5 maximum
// acceleration, GAP 6/1 actual position, GAP 6/8 position reached.
//
// The axis has no end switch: its origin is searched optically with a colour
// sensor device (ratio blue / red crossing a reference value). Positions are
// steps from that origin; the glass position in mm is
//   mm = steps * glass_position_mm_factor + glass_position_mm_offset.
//
// Stored after the device: home, dark, reference, user position Single |
// port index, speed, acceleration int32 | > 4.23: position range Single,
// colour sensor name, reference value, intensity threshold Single |
// > 4.24: glass factor, offset Single | > 4.5: OPC client object text |
// > 4.52: three OPC item names | > 4.62: search threshold Single.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/acquisition_device.h"
#include "acquisition/peripheral_panel.h"
#include "acquisition/serial_line.h"

class nv_spectrometer_list;
class colour_sensor_source;

using tmcl_frame = std::array<std::uint8_t, 9>;

// The frame of one TMCL command.
tmcl_frame make_tmcl_frame(std::uint8_t address, std::uint8_t command, std::uint8_t type, std::uint8_t motor,
                           std::int32_t value);
// The value of a reply frame (bytes 4..7, MSB first).
std::int32_t tmcl_reply_value(const tmcl_frame& reply);
bool tmcl_checksum_ok(const tmcl_frame& frame);

// The control window's state and operations ("Trinamic motion control"; the
// window in gui/ shows and edits it).
class Ttrinamic_control_form : public peripheral_panel {
 public:
  enum class connection_state { closed, active, ready };

  Ttrinamic_control_form();

  tmcl_frame TMCLReply{};
  float trinamic_offset = 0.0f;
  float glass_position_mm_offset = 1000.0f, glass_position_mm_factor = 0.00390625f;
  float dark_position = 0.0f, reference_position = 0.0f, user_position = 0.0f, current_position = 0.0f,
        home_position = 0.0f;
  float position_range = 400000.0f, position_reference_value = 0.5f, sensor_intensity_threshold = 5000.0f,
        search_threshold = 0.0f;
  std::int32_t max_positioning_speed = 200000, max_positioning_acceleration = 10000;
  std::int32_t last_value = 0;
  std::int32_t comm_port_index = 5;  // "COM6"
  bool origin_searched = false, ready_flag = false;
  std::int32_t error_code = 0, warning = 0, activity = 0;
  std::string color_sensor_name = "cs";
  std::string opc_tag_error_code, opc_tag_position, opc_tag_ready;
  colour_sensor_source* color_sensor = nullptr;
  nv_spectrometer_list* my_spectrometer_list = nullptr;

  // The window's fields as texts.
  std::string speed_field = "200000", acceleration_field = "10000", move_to_field = "20000";
  std::string color_sensor_field = "cs", position_range_field = "400000", position_function_field = "0.5",
              sensor_threshold_field = "5000", search_threshold_field = "0", opc_client_object;
  bool safety_checks = false;
  // Labels: the four reply bytes and the value ("---" without reply), the
  // stored positions, status and position in mm.
  std::array<std::string, 5> reply_labels{"---", "---", "---", "---", "---"};
  std::string status_label = "Status: Not ready", position_mm_label = "Position [mm]: ---";
  connection_state state = connection_state::closed;
  // The port used: the entry of comm_port_index in stage_port_list unless a
  // device path is set.
  std::string port_name;

  // ----- the protocol -----
  void SendTMCL(std::uint8_t address, std::uint8_t command, std::uint8_t type, std::uint8_t motor,
                std::int32_t value);
  // Polls every 100 ms for up to 2000 ms; false (labels "---") without a
  // whole, intact reply.
  bool show_response_from_trinamic();
  int reply_timeout_ms = 2000;

  // ----- operations -----
  bool initialize();
  void disconnect();
  bool get_position();
  bool position_reached();
  void wait_for_position_reached(int timeout_ms, int poll_ms);
  void move_to_position(float steps);
  float glass_position_mm() const { return current_position * glass_position_mm_factor + glass_position_mm_offset; }
  float position_from_glass_position_mm(float mm) const {
    return (mm - glass_position_mm_offset) / glass_position_mm_factor;
  }
  void move_to_glass_position(float mm) { move_to_position(position_from_glass_position_mm(mm)); }
  void move_to_glass_position_and_wait(float mm);
  float get_position_mm();
  void set_speed();
  void set_acceleration();
  // blue / red of the colour sensor's current reading; 0 without sensor or
  // with a red count of 0.
  float position_function_value();
  bool color_sensor_functional_check();
  bool find_origin();
  // Copies the edit fields into the parameters and finds the colour sensor.
  void controls_to_parameters();
  void parameters_to_controls();

  // ----- buttons -----
  void get_position_click();
  enum class stored_position { home, reference, dark };
  void set_current_position_as(stored_position which);
  void go_to(stored_position which);
  void move_to_click();
  void reset_axis_position();
  void set_glass_position_factor();
  void set_glass_position_offset();

  // The window.
  std::string panel_caption() const override { return "Trinamic motion control"; }
  std::vector<panel_field> panel_fields() override;
  std::vector<panel_check> panel_checks() override { return {{"Safety checks", &safety_checks}}; }
  std::vector<std::string> panel_labels() override;
  std::vector<panel_button> panel_buttons() override;

 private:
  void set_state(connection_state s);
  void clear_reply_labels();
  serial_line line_;
  std::string received_;
};

class trinamic_traverse : public generic_spectrometer, public has_peripheral_panel {
 public:
  explicit trinamic_traverse(void* parent_window = nullptr);
  ~trinamic_traverse() override;
  std::unique_ptr<Ttrinamic_control_form> trinamic_traverse_control_form;

  void set_spectrometer_list(nv_spectrometer_list* list) {
    trinamic_traverse_control_form->my_spectrometer_list = list;
  }
  peripheral_panel& panel() override { return *trinamic_traverse_control_form; }
  vexor_object* get_subobject() override { return nullptr; }
  std::string name_of_spectrum(int) override { return {}; }
  void acquire() override {}
  void edit() override;
  bool object_command(const std::string& object_name, const std::string& command) override;
  bool evaluate_request(const std::string& request, float& value) override;
  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;
};

void register_trinamic_device_type();
