#pragma once
// The acquisition device interface: every spectrometer and peripheral of a
// configuration derives from generic_spectrometer and overrides what it
// supports. The class itself is the working "Dummy spectrometer" (a dummy
// spectrum, fixed dummy settings, information messages).
//
// Stored device (after its 31-byte type name, written by the device list):
//   name: stream string (>= 3.19) or a length byte and 60 bytes (< 3.19)
//   | color_in_list int32 (> 2.26) | acquire_at_automation_steps int32 1/0
//   (> 4.19; true when absent) | spectrum buffers (> 4.52): int32 rows R,
//   per row int32 length L and L Singles
// Subclasses write their fields after these. Reading a stream that ends
// early throws stream_error.
//
// Devices are created by type name from the registry family
// device_family (core/type_registry.h).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/model_object.h"

enum class spec_unit_type : std::uint8_t;
class spectrum_device;
class Tgeneric_y_field;

inline constexpr const char* device_family = "acquisition devices";

inline constexpr long double gate_device_name_stream_string = 3.19L;
inline constexpr long double gate_device_colour = 2.26L;
inline constexpr long double gate_device_acquire_flag = 4.19L;
inline constexpr long double gate_device_buffers = 4.52L;
inline constexpr std::size_t device_short_name_capacity = 60;

inline constexpr colour_value device_colour_silver = 0xC0C0C0;
inline constexpr colour_value device_colour_red = 0x0000FF;

class generic_spectrometer : public vexor_object {
 public:
  explicit generic_spectrometer(void* parent = nullptr);
  ~generic_spectrometer() override;

  // ----- fields (type_spec, color_in_list, my_tree_node and
  // required_object_generation are those of the object root) -----
  vexor_object* the_boss = nullptr;  // the engine main window, not owned
  std::string& name = object_name;
  void* parent = nullptr;  // window given to the constructor, not owned
  std::int32_t no_spectra = 2;
  bool ellipsometry = false;
  std::vector<std::vector<float>> spectrum_buffer;  // rows 1 to 9 addressed, row 0 stored
  bool acquire_at_automation_steps = true;

  // Colour of the device's row: red while it takes part in the collective
  // acquisition, silver otherwise.
  colour_value my_color_in_list() const;

  // ----- the device operations -----
  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;
  virtual void edit();
  virtual void view_edit() { edit(); }
  virtual bool accept_value(int column, const std::string& text);
  virtual std::string name_of_spectrum(int channel);
  virtual void acquire() {}
  void acquire_1() { acquire_spectrum_buffer(1); }
  void acquire_2() { acquire_spectrum_buffer(2); }
  void acquire_3() { acquire_spectrum_buffer(3); }
  void acquire_4() { acquire_spectrum_buffer(4); }
  void acquire_5() { acquire_spectrum_buffer(5); }
  void acquire_6() { acquire_spectrum_buffer(6); }
  void acquire_7() { acquire_spectrum_buffer(7); }
  void acquire_8() { acquire_spectrum_buffer(8); }
  void acquire_9() { acquire_spectrum_buffer(9); }
  virtual void acquire_emission() {}
  virtual void acquire_spectrum_buffer(int /*buffer*/) {}
  virtual void set_spectrum_buffer_to_zero(int /*buffer*/) {}
  virtual void compute_integrating_sphere_transmittance() {}
  virtual void compute_integrating_sphere_reflectance() {}
  virtual void compute_integrating_sphere_reflectance_subtract_straylight() {}
  virtual void compute_1_9_2_9() {}
  virtual void compute_3_9_4_9() {}
  virtual void compute_5_9_6_9() {}
  virtual void compute_7_9_8_9() {}
  virtual void save_spectrum() {}
  virtual void dark_spectrum() {}
  virtual void reference_spectrum() {}
  // Hands the spectrum of a channel to a spectrum simulation.
  virtual void export_spectrum(float& x_min, float& x_max, std::int32_t& no_points, spec_unit_type& unit,
                               std::vector<float>& data, int channel);
  virtual float get_value(float /*x*/) { return 0.0f; }
  virtual float count_maximum() { return 1.0f; }
  virtual float count_minimum() { return 0.0f; }
  virtual float count_average() { return 0.5f; }
  void create_treeview_item(object_tree_node*& parent_node) override;
  virtual vexor_object* get_subobject() { return nullptr; }
  virtual void import_correction_spectrum(const std::string& /*file*/, int /*format*/, int /*index*/,
                                          float /*factor*/) {}
  virtual void import_dark_spectrum(const std::string& /*file*/, int /*format*/, int /*index*/, float /*factor*/) {}
  virtual void import_background_spectrum(const std::string& /*file*/, int /*format*/, int /*index*/,
                                          float /*factor*/) {}
  virtual void export_correction_spectrum(const std::string& /*file*/, int /*format*/) {}
  virtual void export_dark_spectrum(const std::string& /*file*/, int /*format*/) {}
  virtual void export_background_spectrum(const std::string& /*file*/, int /*format*/) {}
  // Object name and command; true when this device handled the command.
  bool object_command(const std::string& object_name, const std::string& command) override;
  virtual bool evaluate_request(const std::string& request, float& value);
  virtual void debug_info();
  virtual std::int32_t milliseconds_for_data_acquisition() { return 0; }
  virtual void connect_to_spectrometer_hardware() {}
  virtual void set_new_name(const std::string& text);
  virtual vexor_object* default_field() { return nullptr; }
  virtual void adjust_data_acquisition_parameters(int /*a*/, int /*b*/, int /*c*/) {}
  virtual void set_integration_time_using_strings(const std::string& channel, const std::string& value);
  virtual void set_averaging_using_strings(const std::string& channel, const std::string& value);
  virtual float get_integration_time_using_strings(const std::string& /*channel*/) { return 10.0f; }
  virtual std::int32_t get_averaging_using_strings(const std::string& /*channel*/) { return 3; }
  virtual void set_tolerated_minimum_dark_average(const std::string& channel, const std::string& value);
  virtual void set_tolerated_maximum_dark_average(const std::string& channel, const std::string& value);
  virtual float get_tolerated_minimum_dark_average(const std::string& /*channel*/) { return 0.03f; }
  virtual float get_tolerated_maximum_dark_average(const std::string& /*channel*/) { return 23.45f; }
  virtual void set_tolerated_minimum_background_average(const std::string& channel, const std::string& value);
  virtual void set_tolerated_maximum_background_average(const std::string& channel, const std::string& value);
  virtual float get_tolerated_minimum_background_average(const std::string& /*channel*/) { return 0.06f; }
  virtual float get_tolerated_maximum_background_average(const std::string& /*channel*/) { return 21.45f; }
  virtual void set_check_range_minimum(const std::string& channel, const std::string& value);
  virtual void set_check_range_maximum(const std::string& channel, const std::string& value);
  virtual float get_check_range_minimum(const std::string& /*channel*/) { return 420.0f; }
  virtual float get_check_range_maximum(const std::string& /*channel*/) { return 820.0f; }
  virtual void set_overload_threshold(const std::string& channel, const std::string& value);
  virtual float get_overload_threshold(const std::string& /*channel*/) { return 15000.0f; }
  virtual void acquire_dark_by_channel(int channel);
  virtual void acquire_background_by_channel(int channel);
  virtual void acquire_sample_by_channel(int channel);
  // Signal checks: 0 within the tolerated range, 1 above, 2 below.
  virtual int dark_signal_check(int channel);
  virtual int background_signal_check(int channel);
  virtual int raw_signal_check(int channel);
  virtual void sample_logging_on(int channel);
  virtual void sample_logging_off(int channel);
  // 100 values (indices 0 to 99).
  virtual std::vector<float> raw_data(int channel);
  virtual std::vector<float> spectral_positions(int channel);
  virtual std::string status() { return "---"; }
  virtual void store_position_dependent_reference(int /*index*/, float /*a*/, float /*b*/, float /*c*/) {}
  virtual void load_position_dependent_reference(int /*index*/, float /*a*/, float /*b*/, float /*c*/) {}

  // Writes the spectrum buffers into the workbook sheet named after the device.
  void export_spectrum_buffer_data_to_workbook();

  // ----- the link to spectrum simulations -----
  // The device as a spectrum simulation takes its measured spectra from it;
  // made on first use, lives as long as the device.
  spectrum_device* spectrum_link();
  // True for the device that hands a simulated spectrum back as measured
  // ("Get simulated spectrum"); it takes the simulation's range and values
  // before it acquires.
  virtual bool hands_over_simulated_spectrum() const { return false; }
  virtual void take_simulated_spectrum(float /*x_min*/, float /*x_max*/, spec_unit_type /*unit*/,
                                       const std::vector<float>& /*values*/) {}

 protected:
  // For devices that show their spectrum in a window of their own: column 1
  // names the device and its window alike.
  bool accept_name(vexor_object& window, int column, const std::string& text);
  // The window's range; its values when `fill`, else as many zeros.
  static void export_field(const Tgeneric_y_field& window, float& x_min, float& x_max, std::int32_t& no_points,
                           spec_unit_type& unit, std::vector<float>& data, bool fill);

 private:
  std::unique_ptr<spectrum_device> spectrum_link_;
};

// An information message box of a device.
void device_message(const std::string& text);

// Registers the device types of this library ("Dummy spectrometer").
void register_device_types();
