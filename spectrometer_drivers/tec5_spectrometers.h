#pragma once
// tec5 spectrometers: the single-channel window, the channel windows and
// the two- and three-channel controllers, and the five tec5 devices.
//
// A channel's counts a (divided by 10000) at wavelength x (nm) may be
// corrected for detector nonlinearity with the window's coefficients c1..c3:
//   corrected = ((x / 5000)^2 (c1 a + c2 a^2 + c3 a^3) + a) 10000.
// The channel's points lie equidistant between the wavelength limits the
// library reports (its wavelength table is read, not used to resample).
//
// Stored: the window base's block, then my_channel, int_time, averaging
// (int32 each). A controller stores its spectrum block, above generation
// 4.78 the graphics options as one stream string, then each channel
// window's block.

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "spectrometer_drivers/driver_adapters.h"
#include "spectrometer_drivers/tec5_library.h"

inline constexpr long double gate_controller_graphics_options = 4.78L;

class Ttec5_main : public Tmain {
 public:
  explicit Ttec5_main(std::string caption = "tec5 spectrometer");

  double wl_min = 0.0, wl_max = 0.0;
  std::vector<double> wl_array = std::vector<double>(4096, 0.0);
  std::vector<double> spectrum_array = std::vector<double>(4096, 0.0);
  std::int32_t my_channel = 1, int_time = 10, averaging = 1;

  virtual void tec5_init();
  virtual void tec5_de_init();
  void edit_parameters() override;
  void raw_spectrum() override;
  void record_data() override;
  void set_integration_time(std::int32_t value) override;
  void set_averaging(std::int32_t value) override;
  float signal_after_nonlinearity_correction(float x, float a) const;
  void extract_raw_spectrum();

  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;

 protected:
  void read_channel(bool take);
};

// A channel of a multi-channel controller: its settings go to the hardware
// after loading; the controller runs the vendor's setup for all channels.
class Ttec5_slave : public Ttec5_main {
 public:
  using Ttec5_main::Ttec5_main;
  void load_config(object_stream& stream) override;
  void edit_parameters() override {}
  void tec5_init() override;
  void tec5_de_init() override {}
};

// The display of a group of spectrometer windows.
class Tspectrometer_controller : public Tgeneric_y_field {
 public:
  explicit Tspectrometer_controller(std::string caption);
  std::vector<Tmain*> the_spectrometers;
  std::vector<std::string> graphics_options;
  vexor_object* my_boss = nullptr;

  virtual void set_spectrometers_ready();
  virtual void set_spectrometers_not_ready();
  // "Graphics options": the options text in the program's text editor; the
  // edited text replaces the options, Cancel keeps them.
  void edit_graphics_options();
  // The options from a text, one per line.
  void set_graphics_options_text(const std::string& text);
  // Empty options: the standard layout, a row per channel window with its
  // spectrum, reference and dark spectrum side by side; "raw signals": the
  // raw signals of the first two windows in the controller's frame.
  void do_plot(drawing_surface& canvas) override;
  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;
};

// Two or three tec5 channels behind one controller.
class Ttec5_spectrometer_controller : public Tspectrometer_controller {
 public:
  explicit Ttec5_spectrometer_controller(int channels = 2);
  ~Ttec5_spectrometer_controller() override;

  std::unique_ptr<Ttec5_slave> the_tec5_spectrometer_1, the_tec5_spectrometer_2, the_tec5_spectrometer_3;
  Ttec5_slave& slave(int i);  // 1 .. channels
  int channels() const { return static_cast<int>(the_spectrometers.size()); }

  void tec5_init();
  void tec5_de_init();
  // "Setup": the vendor's option and measurement dialogs.
  void SpeedButton2Click();
  // Per-channel buttons (channel i's slave).
  void sample_click(int i);
  void reference_click(int i);
  void dark_click(int i);
  void int_time_click(int i);
  void averaging_click(int i);
  // Menu "Set channel assignment i".
  void set_channel_assignment(int i);
  void rename(const std::string& name);

  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;
};

class Ttec5_triple_spectrometer_controller : public Ttec5_spectrometer_controller {
 public:
  Ttec5_triple_spectrometer_controller() : Ttec5_spectrometer_controller(3) {}
};

// ----- the devices -----

// The settings of tec5 channels through the library (tec5 channel numbers).
struct tec5_channel_settings {
  static double integration_time(std::int32_t channel);
  static void set_integration_time(std::int32_t channel, double ms);
  static void edit_integration_time(std::int32_t channel);
  static std::int32_t averaging(std::int32_t channel);
  static void set_averaging(std::int32_t channel, std::int32_t number);
  static void edit_averaging(std::int32_t channel);
  static std::int32_t milliseconds(std::int32_t channel);
  // The commands every tec5 device knows; true when one matched.
  static bool command(const std::string& command);
};

class tec5_USB_single : public window_adapter<Ttec5_main> {
 public:
  explicit tec5_USB_single(void* parent_window = nullptr);
  ~tec5_USB_single() override;
  Ttec5_main* the_tec5_spectrometer() { return the_window.get(); }

  void acquire() override { the_window->acquire_sample(); }
  void acquire_emission() override;
  void acquire_spectrum_buffer(int row) override;
  void set_spectrum_buffer_to_zero(int row) override;
  void compute_integrating_sphere_transmittance() override;
  void compute_integrating_sphere_reflectance() override;
  void compute_1_9_2_9() override { ratio_to_ninth(1, 2); }
  void compute_3_9_4_9() override { ratio_to_ninth(3, 4); }
  void compute_5_9_6_9() override { ratio_to_ninth(5, 6); }
  void compute_7_9_8_9() override { ratio_to_ninth(7, 8); }
  float count_maximum() override;
  float count_minimum() override;
  float count_average() override;
  bool object_command(const std::string& object_name, const std::string& command) override;
  std::int32_t milliseconds_for_data_acquisition() override { return tec5_channel_settings::milliseconds(1); }

 private:
  void grow_row(int row);
  void ratio_to_ninth(int i, int j);
  void set_window_values(std::vector<float> values);
  // Count i of buffer row r (0 past the row's end).
  double buffer_count(int r, std::size_t i) const;
  // The window's values, value(i) for each pixel i when the buffer holds
  // `rows` rows, else zeros.
  void set_buffer_values(std::size_t rows, const std::function<float(std::size_t)>& value);
};

class tec5_USB_double : public window_adapter<Ttec5_spectrometer_controller> {
 public:
  explicit tec5_USB_double(void* parent_window = nullptr,
                           std::unique_ptr<Ttec5_spectrometer_controller> controller =
                               std::make_unique<Ttec5_spectrometer_controller>(2),
                           int channels = 2);
  Ttec5_spectrometer_controller* the_controller() { return the_window.get(); }
  Ttec5_slave& slave(int i) { return the_window->slave(i); }

  void view_edit() override { the_window->show(); }
  void acquire() override;
  void dark_spectrum() override;
  void reference_spectrum() override;
  void save_spectrum() override;
  void export_spectrum(float& x_min, float& x_max, std::int32_t& no_points, spec_unit_type& unit,
                       std::vector<float>& data, int channel) override;
  float get_value(float wavenumber) override { return slave(1).interpol(wavenumber); }
  void import_correction_spectrum(const std::string& f, int format, int index, float factor) override {
    slave(1).import_correction_spectrum(f, format, index, factor);
  }
  bool accept_value(int column, const std::string& text) override;
  bool object_command(const std::string& object_name, const std::string& command) override;
  bool evaluate_request(const std::string& request, float& value) override;
  std::int32_t milliseconds_for_data_acquisition() override;
  vexor_object* default_field() override { return the_window.get(); }
  void create_treeview_item(object_tree_node*& parent_node) override;

  // One library call for all channels; warnings and errors of the driver
  // are shown and do not stop the acquisition.
  virtual void take_all_spectra();
  // Reads channel i's part of the spectra just taken and converts it by type.
  void take_channel(int i, std::int32_t type);
  void copy_slave_to_row(int i, int row);
  virtual void debug_info_of_channels();
  std::vector<float>& row(int r);

 protected:
  void after_loading() override { the_window->rename(name); }
};

class tec5_USB_triple : public tec5_USB_double {
 public:
  explicit tec5_USB_triple(void* parent_window = nullptr);
  void acquire() override;
  void acquire_spectrum_buffer(int row) override;
  void debug_info() override { debug_info_of_channels(); }
  bool object_command(const std::string& object_name, const std::string& command) override;
};

class tec5_integrating_sphere : public tec5_USB_triple {
 public:
  explicit tec5_integrating_sphere(void* parent_window = nullptr);
  void acquire_spectrum_buffer(int row) override;
  void compute_integrating_sphere_transmittance() override;
  void compute_integrating_sphere_reflectance() override;
};

class tec5_integrating_sphere_R_only : public tec5_USB_double {
 public:
  explicit tec5_integrating_sphere_R_only(void* parent_window = nullptr);
  void acquire_spectrum_buffer(int row) override;
  void compute_integrating_sphere_reflectance() override;
  void compute_integrating_sphere_reflectance_subtract_straylight() override;
};

void register_tec5_device_types();
