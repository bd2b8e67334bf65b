#pragma once
// The device list of a configuration: creates acquisition devices from their
// type names (registry family device_family), owns them, stores them (list
// root part, column widths, int16 count, per device its 31-byte type name
// and data) and addresses them by name for settings, measurements, checks,
// positions, triggers and OPC writes. Loading is all or nothing: an unknown
// type name (named in the message) or a short stream leaves the list as it
// was.

#include <functional>
#include <string>
#include <vector>

#include "acquisition/acquisition_device.h"
#include "core/nv_generic_list.h"

// Devices the list fires at every automation step (trigger devices).
class trigger_device_role {
 public:
  virtual ~trigger_device_role() = default;
  virtual void trigger() = 0;
  // Runs a script element of the configuration's view pages by name; the
  // list gives it before every firing.
  std::function<void(const std::string&)> script_runner;
};

// Devices that write OPC items (the OPC client).
class opc_client_role {
 public:
  virtual ~opc_client_role() = default;
  virtual void send_integer(const std::string& item, std::int32_t value) = 0;
  virtual void send_boolean(const std::string& item, bool value) = 0;
};

class nv_spectrometer_list;
// A step run after the factory created a device of the type (the list
// reference of traverses and tables, vendor setting windows).
using device_creation_step = std::function<void(generic_spectrometer& device, nv_spectrometer_list& list)>;

class nv_spectrometer_list : public nv_generic_list {
 public:
  explicit nv_spectrometer_list(std::string name = "Spectrometers");
  ~nv_spectrometer_list() override;

  static void add_creation_step(const std::string& type_name, device_creation_step step);

  int device_count() const { return item_count(); }
  generic_spectrometer* device(int index) const;

  // ----- factory and grid -----
  vexor_object* new_item(const std::string& type_name) override;
  std::string column_name(int c) override;
  std::string cell_name(int r, int c) override;
  colour_value cell_color(int r, int c) override;
  void edit_item() override;
  void load_config(object_stream& stream) override;
  // Editing a cell of a device row; true when the device took it.
  bool accept_cell(int column, int row, const std::string& text);
  // F4 / F5: toggles the device of the current row.
  void toggle_acquire_at_automation_steps();

  // ----- by name -----
  bool object_exists(const std::string& name) override;
  vexor_object* object_by_name(const std::string& name) override;
  bool object_command(const std::string& name, const std::string& command) override;
  bool evaluate_string(const std::string& name, const std::string& request, float& value) override;
  std::string status_text();
  void execute_triggers();
  // Runs a script element by name (the engine main window's
  // execute_script_by_name); triggers reach the scripts through it.
  std::function<void(const std::string&)> run_script_by_name;
  // The value of a number, master parameter, fit parameter or optical
  // function named in a text (the engine main window's value_from_name);
  // devices that speak or move to such values use it.
  std::function<float(const std::string&)> value_from_name;
  void opc_send_integer(const std::string& device_name, const std::string& item, std::int32_t value);
  void opc_send_boolean(const std::string& device_name, const std::string& item, bool value);
  void load_angle_dependent_reference(const std::string& device_name, int index, float a, float b, float c);
  void store_angle_dependent_reference(const std::string& device_name, int index, float a, float b, float c);
  void all_import_the_same_correction_spectrum(const std::string& file, int format, int index, float factor);
  vexor_object* the_field_of_object_by_index(int index);

  void set_integration_time(const std::string& name, int channel, float value);
  void set_averaging(const std::string& name, int channel, float value);
  void set_tolerated_minimum_dark_average(const std::string& name, int channel, float value);
  void set_tolerated_maximum_dark_average(const std::string& name, int channel, float value);
  void set_tolerated_minimum_background_average(const std::string& name, int channel, float value);
  void set_tolerated_maximum_background_average(const std::string& name, int channel, float value);
  void set_check_range_minimum(const std::string& name, int channel, float value);
  void set_check_range_maximum(const std::string& name, int channel, float value);
  void set_overload_threshold(const std::string& name, int channel, float value);
  float get_integration_time(const std::string& name, int channel);
  std::int32_t get_averaging(const std::string& name, int channel);
  float get_tolerated_minimum_dark_average(const std::string& name, int channel);
  float get_tolerated_maximum_dark_average(const std::string& name, int channel);
  float get_tolerated_minimum_background_average(const std::string& name, int channel);
  float get_tolerated_maximum_background_average(const std::string& name, int channel);
  float get_check_range_minimum(const std::string& name, int channel);
  float get_check_range_maximum(const std::string& name, int channel);
  float get_overload_threshold(const std::string& name, int channel);

  void acquire_dark(const std::string& name, int channel);
  void acquire_background(const std::string& name, int channel);
  void acquire_sample(const std::string& name, int channel);
  int dark_signal_check(const std::string& name, int channel);
  int background_signal_check(const std::string& name, int channel);
  int raw_signal_check(const std::string& name, int channel);
  void sample_logging_on(const std::string& name, int channel);
  void sample_logging_off(const std::string& name, int channel);
  // Empty when no device has the name.
  std::vector<float> raw_data(const std::string& name, int channel);
  std::vector<float> spectral_positions(const std::string& name, int channel);

  // Positions in whole millimetres (0 when no device answers).
  float traverse_position(const std::string& name);
  float table_position_x(const std::string& name);
  float table_position_y(const std::string& name);

  // The first device whose name equals the name without regard to case.
  generic_spectrometer* device_by_lower_name(const std::string& name) const;

 protected:
  std::unique_ptr<vexor_object> create_item(const std::string& type_name, const std::string& name) override;

 private:
  float rounded_request(const std::string& name, const char* request);
};
