#pragma once
// The multi-channel Avantes devices: two or three AvaSpec spectrometers of
// one multichannel form (avaspec_multichannel.h) presented as one
// device with channels 1 .. 3; channel k is form row k, table entry k - 1
// and channel window k.
//
// Each acquisition measures all spectrometers once and waits for them at
// most time_out_check_ms x time_out_check_repetitions (100 ms x 30). Every
// channel's scan (wavelengths lambda_j ascending, counts c_j, n values) is
// resampled onto its channel window's raw spectrum of 2048 points from
// 300 to 1100 nm, x_i = 300 + 800 i / 2047:
//   x_i <= lambda_0: c_0; otherwise linear interpolation between the two
//   pixels around x_i, and beyond the last wavelength the line through the
//   last two pixels.
// Conversions of a channel window with S raw, D dark, B background counts
// and C the correction spectrum:
//   emission S - D, transmittance (S - D) / (B - D),
//   reflectance (S - D) C / (B - D)   (0 where B = D).
//
// Integrating-sphere devices keep dark-corrected signals in spectrum
// buffers 1 .. 9 (B_k) and compute, point by point,
//   transmittance B2 B3 / B1 / B4 (into channel window 1),
//   reflectance   B6 B7 / B5 / B4 (window 3; R-only devices window 1),
//   reflectance without straylight (B6 - B9) B7 / B4 / (B5 - B9)
// with 0 where a divisor is 0 or a buffer is missing.
// The R-only devices reverse their channels when the serial number of form
// row 1 sorts before that of row 2: logical channel L1 is then window 2.
//
// Stored after the device part: time-out ms and repetitions int32, per
// channel the integration time Single, per channel the averaging int32, per
// channel the smoothing pixels int32, per channel the "serial number" (the
// form's column 1 text) as stream strings, then each channel window's block.

#include <memory>
#include <string>
#include <vector>

#include "acquisition/acquisition_device.h"
#include "acquisition/spectrometer_window_base.h"
#include "spectrometer_drivers/avaspec_multichannel.h"

inline constexpr float avantes_grid_min = 300.0f, avantes_grid_max = 1100.0f;
inline constexpr std::int32_t avantes_grid_points = 2048;

// A channel window of a multi-channel Avantes device.
class Tavantes_slave : public Tmain {
 public:
  Tavantes_slave() : Tmain("Avantes spectrometer") {}
};

// Resamples ascending (lambda, counts) onto n points from lo to hi.
std::vector<float> avantes_resample(const std::vector<double>& lambda, const std::vector<double>& counts, float lo,
                                    float hi, std::int32_t n);

class avantes_multichannel_device : public generic_spectrometer {
 public:
  avantes_multichannel_device(int channels, bool triple_behaviour, void* parent_window,
                              std::unique_ptr<avaspec_form_base> form = nullptr);
  ~avantes_multichannel_device() override;

  // A Tavaspec_multi_form_qx (the AS5216 triple: a Tavsmain_qx_5216_multi).
  std::unique_ptr<avaspec_form_base> the_avantes_spectrometers;
  std::vector<std::unique_ptr<Tavantes_slave>> slaves;  // channel windows 1 .. n
  std::int32_t time_out_check_ms = 100, time_out_check_repetitions = 30;
  std::vector<float> integration_time;  // per channel, ms
  std::vector<std::int32_t> averaging, smooth_pixels;
  std::vector<std::string> serial_number;

  int channels() const { return static_cast<int>(slaves.size()); }
  Tavantes_slave& slave(int k) { return *slaves.at(static_cast<std::size_t>(k - 1)); }
  avaspec_form_base& form() { return *the_avantes_spectrometers; }

  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;
  void edit() override { form().show(); }
  bool accept_value(int column, const std::string& text) override;
  std::string name_of_spectrum(int channel) override;
  void acquire() override;
  void export_spectrum(float& x_min, float& x_max, std::int32_t& no_points, spec_unit_type& unit,
                       std::vector<float>& data, int channel) override;
  void create_treeview_item(object_tree_node*& parent_node) override;
  vexor_object* get_subobject() override { return nullptr; }
  bool object_command(const std::string& object_name, const std::string& command) override;
  bool evaluate_request(const std::string& request, float& value) override;
  void connect_to_spectrometer_hardware() override;

  void set_integration_time_using_strings(const std::string& channel, const std::string& value) override;
  void set_averaging_using_strings(const std::string& channel, const std::string& value) override;
  float get_integration_time_using_strings(const std::string& channel) override;
  std::int32_t get_averaging_using_strings(const std::string& channel) override;
  void set_tolerated_minimum_dark_average(const std::string& c, const std::string& v) override;
  void set_tolerated_maximum_dark_average(const std::string& c, const std::string& v) override;
  float get_tolerated_minimum_dark_average(const std::string& c) override;
  float get_tolerated_maximum_dark_average(const std::string& c) override;
  void set_tolerated_minimum_background_average(const std::string& c, const std::string& v) override;
  void set_tolerated_maximum_background_average(const std::string& c, const std::string& v) override;
  float get_tolerated_minimum_background_average(const std::string& c) override;
  float get_tolerated_maximum_background_average(const std::string& c) override;
  void set_check_range_minimum(const std::string& c, const std::string& v) override;
  void set_check_range_maximum(const std::string& c, const std::string& v) override;
  float get_check_range_minimum(const std::string& c) override;
  float get_check_range_maximum(const std::string& c) override;
  void set_overload_threshold(const std::string& c, const std::string& v) override;
  float get_overload_threshold(const std::string& c) override;
  void acquire_dark_by_channel(int channel) override;
  void acquire_background_by_channel(int channel) override;
  void acquire_sample_by_channel(int channel) override;
  int dark_signal_check(int channel) override;
  int background_signal_check(int channel) override;
  int raw_signal_check(int channel) override;
  void sample_logging_on(int channel) override;
  void sample_logging_off(int channel) override;
  std::vector<float> raw_data(int channel) override;
  std::vector<float> spectral_positions(int channel) override;

  void write_parameters_to_form();
  void get_parameters_from_form();
  // True when all spectrometers answered in time; else the no-response handling ran.
  bool avantes_to_raw();
  void copy_avantes_channel_to_raw_field(int channel, Tavantes_slave& window);
  void check_spectrometer_sequence();
  void raw_to_field(Tavantes_slave& w, Tgeneric_y_field& target);
  void raw_to_dark(int channel);
  void raw_to_background(int channel);
  void raw_to_emission(int channel);
  void raw_to_transmittance(int channel);
  void raw_to_reflectance(int channel);
  // One measurement of all channels (the acquisition of the triple and the double).
  void acquire_raw_data();

 protected:
  // The port item chosen at connection and the message when no spectrometer
  // can be activated (empty: no check).
  std::int32_t port_item = 1;
  std::string missing_message;
  bool triple_behaviour_ = true;
  // The raw spectra on 2048 points from 300 to 1100 nm; else on the channel
  // window's own grid.
  bool fixed_grid_ = true;
  // A changed spectrometer goes into the driver error list instead of a message box.
  bool sequence_warning_in_error_list_ = false;
  // The channel window of logical channel c (1 .. n); null outside.
  virtual Tmain* logical(int channel);
  Tmain* logical(const std::string& channel);
  bool response_before_timeout();
};

class avantes_ethernet_triple : public avantes_multichannel_device {
 public:
  explicit avantes_ethernet_triple(void* parent_window = nullptr);

 protected:
  avantes_ethernet_triple(void* parent_window, const std::string& type, std::int32_t port,
                          const std::string& missing);
};

class avantes_avaspec_usb_triple : public avantes_ethernet_triple {
 public:
  explicit avantes_avaspec_usb_triple(void* parent_window = nullptr);
};

class avantes_ethernet_double : public avantes_multichannel_device {
 public:
  explicit avantes_ethernet_double(void* parent_window = nullptr);
  ~avantes_ethernet_double() override;
  bool object_command(const std::string& object_name, const std::string& command) override;

 protected:
  avantes_ethernet_double(void* parent_window, const std::string& type, std::int32_t port,
                          const std::string& missing);
};

// ----- integrating-sphere devices -----

class avantes_ethernet_integrating_sphere : public avantes_ethernet_triple {
 public:
  explicit avantes_ethernet_integrating_sphere(void* parent_window = nullptr);
  void acquire_spectrum_buffer(int buffer) override;
  void compute_integrating_sphere_transmittance() override;
  void compute_integrating_sphere_reflectance() override;
  void compute_integrating_sphere_reflectance_subtract_straylight() override;
  void fill_spectrum_buffer(Tmain& window, int buffer);

 protected:
  avantes_ethernet_integrating_sphere(void* parent_window, const std::string& type, std::int32_t port,
                                      const std::string& missing);
};

class avantes_avaspec_usb_integrating_sphere : public avantes_ethernet_integrating_sphere {
 public:
  explicit avantes_avaspec_usb_integrating_sphere(void* parent_window = nullptr);
};

class avantes_ethernet_integrating_sphere_R_only : public avantes_ethernet_double {
 public:
  explicit avantes_ethernet_integrating_sphere_R_only(void* parent_window = nullptr);
  void acquire() override;
  void acquire_spectrum_buffer(int buffer) override;
  void compute_integrating_sphere_reflectance() override;
  void compute_integrating_sphere_reflectance_subtract_straylight() override;
  void set_integration_time_using_strings(const std::string& channel, const std::string& value) override;
  void set_averaging_using_strings(const std::string& channel, const std::string& value) override;
  float get_integration_time_using_strings(const std::string& channel) override;
  std::int32_t get_averaging_using_strings(const std::string& channel) override;
  void acquire_dark_by_channel(int channel) override;
  void acquire_background_by_channel(int channel) override;
  void acquire_sample_by_channel(int channel) override;
  void fill_spectrum_buffer(Tmain& window, int buffer);
  bool reverse_spectrometer_order() const;

 protected:
  avantes_ethernet_integrating_sphere_R_only(void* parent_window, const std::string& type, std::int32_t port,
                                             const std::string& missing);
  Tmain* logical(int channel) override;

 private:
  int grid_row(const std::string& channel) const;
  void report_order();
};

class avantes_avaspec_usb_integrating_sphere_r_only : public avantes_ethernet_integrating_sphere_R_only {
 public:
  explicit avantes_avaspec_usb_integrating_sphere_r_only(void* parent_window = nullptr);
};

// Three AS5216 spectrometers ("Avantes USB2 triple"): connected by the
// form's buttons or by loading, each channel resampled onto its window's own
// grid.
class avantes_USB2_triple : public avantes_multichannel_device {
 public:
  explicit avantes_USB2_triple(void* parent_window = nullptr);
};

void register_avantes_multichannel_device_types();
