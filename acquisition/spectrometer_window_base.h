#pragma once
// The spectrometer window base: the processed measurement (this spectrum)
// with its dark, background, correction and raw spectra. A driver fills the
// raw spectrum with detector counts (raw_spectrum); take_raw_data turns
// them into a result by the measurement type `typ`, per pixel i with S the
// raw count, D the dark count, B the background count, f the dark factor:
//   1 reflectance   ((S - f D) / max(B, 0.01)) x correction(w_i)
//   2 transmittance (S - f D) / max(B, 0.01)
//   3 emission      S - f D
//   4 dark          S            (into the dark spectrum)
//   5 background    S - f D      (into the background spectrum)
//   6 raw           S
//   101..199, 201..299, 301..399: Trunc(S) into HDR dark, reference and
//   sample row typ mod 100 - 1 (the row must exist).
// Dynamic dark factor f = sum(S) / sum(D) over the pixels c - w .. c + w
// (c centre point, w range), 1 when switched off.
// HDR weight of a count c with M the maximum counts:
//   0 for c > 0.9 M, else x = c / (0.9 M), (1 - x)^2 exp(-((x - 0.8)/0.28)^2);
// HDR value_i = sum_k w(R_k) (S_k - D_k) / (R_k - D_k) / sum_k w(R_k).
//
// Stored after the spectrum (gates strictly "above"): timer interval int32 |
// dark, background, correction, raw spectra | dev_min, dev_max Single |
// dev_nop int32 | dev_spec u8 | > 2.93: 7 check Singles, 3 log bytes,
// 3 average Singles | > 3.39: time-out ms and repetitions int32 | > 4.0:
// stability flag int32, ring buffer size int32, tolerance Single | > 4.34:
// HDR ranges and maximum int32, per range integration time and averaging
// int32 | > 4.43: nonlinearity flag u8 | > 4.45: 3 coefficients Single,
// dark centre and range int32, dynamic dark u8 | > 4.95: 3 glass-gap scan
// counts int32, threshold Single. A driver writes its own fields after these.
//
// Before the driver reports a connection (spectrometer_ready) a measurement
// produces simulated counts at a level asked from the user (default 5000,
// so an unattended engine goes on at once).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/spectrum_ring_buffer.h"
#include "spectra/spectrum.h"

inline constexpr long double gate_tmain_checks = 2.93L;
inline constexpr long double gate_tmain_time_out = 3.39L;
inline constexpr long double gate_tmain_stability = 4.0L;
inline constexpr long double gate_tmain_hdr = 4.34L;
inline constexpr long double gate_tmain_nonlinearity_flag = 4.43L;
inline constexpr long double gate_tmain_nonlinearity = 4.45L;
inline constexpr long double gate_tmain_glass_gap = 4.95L;

inline constexpr float default_nonlinearity_coefficient_1 = 0.0213261004537344f;
inline constexpr float default_nonlinearity_coefficient_2 = 0.155271664261818f;
inline constexpr float default_nonlinearity_coefficient_3 = 0.0597262792289257f;

// Measurement types of take_raw_data.
enum measurement_type : std::int32_t {
  measure_sample = 1,
  measure_transmittance = 2,
  measure_emission = 3,
  measure_dark = 4,
  measure_background = 5,
  measure_raw = 6,
};

class Tmain : public Tgeneric_y_field {
 public:
  explicit Tmain(std::string caption = "Dummy spectrometer");
  ~Tmain() override;

  // ----- fields -----
  void* the_boss = nullptr;  // the owning device, not owned
  std::unique_ptr<Tgeneric_y_field> dark, ref, corr, raw;
  bool busy = false, data_ready = false, plot = false, OK = false, fault = false;
  std::int32_t typ = 0;
  std::int32_t type_of_error = 0;
  std::int32_t file_count = 0;
  float dev_min = 400.0f, dev_max = 900.0f;
  std::int32_t dev_nop = 512;
  spec_unit_type dev_spec = spec_unit_type::nanometer;
  bool spectrometer_ready = false;
  bool dark_ok = false, signal_ok = false, background_ok = false;
  std::string import_wavelengths_file;
  std::vector<float> ole_raw_data, ole_spectral_points;
  std::int32_t min_signal = 0, max_signal = 0;
  std::int32_t dark_min = 0, dark_max = 0, background_min = 0, background_max = 0, signal_min = 0, signal_max = 0;
  std::int32_t time_out_check_ms = 100, time_out_check_repetitions = 50;
  float overload_threshold = 64000.0f;
  float check_range_minimum = 400.0f, check_range_maximum = 1000.0f;
  float tolerated_dark_average_minimum = 0.0f, tolerated_dark_average_maximum = 1.0f;
  float tolerated_background_average_minimum = 10.0f, tolerated_background_average_maximum = 1000.0f;
  bool log_dark_signal = false, log_background_signal = false, log_sample_signal = false;
  float average_dark_signal = 0.0f, average_background_signal = 0.0f, average_sample_signal = 0.0f;
  // Stability recognition (classification -1 unstable, 0 sample,
  // 1 background, 2 dark).
  bool stability_check = false, learning = false, learning_first_round = false;
  float stability_check_difference = 0.0f;
  std::int32_t stability_check_classification = -1;
  std::unique_ptr<vav_spectrum_ring_buffer> ring_buffer;
  // High dynamic range rows (counts per raw pixel) and settings.
  std::int32_t hdr_no_dynamic_ranges = 1, hdr_max_counts = 32767;
  std::vector<std::vector<std::int32_t>> hdr_dark, hdr_reference, hdr_sample;
  std::vector<std::int32_t> hdr_integration_time, hdr_averaging;
  bool apply_nonlinearity_correction = false;
  bool dynamic_dark_correction = false;
  float nonlinearity_coefficient_1 = default_nonlinearity_coefficient_1;
  float nonlinearity_coefficient_2 = default_nonlinearity_coefficient_2;
  float nonlinearity_coefficient_3 = default_nonlinearity_coefficient_3;
  std::int32_t dark_signal_correction_center_point = 6, dark_signal_correction_range = 5;
  float dark_signal_factor = 1.0f;
  std::int32_t glass_gap_training_scans = 100, glass_gap_max_reference_scans = 100, glass_gap_max_sample_scans = 100;
  float glass_gap_avg_signal_threshold = 0.02f;

  // Continuous recording: the timer and its menu ("Timer": Reflectance,
  // Transmittance, Emission as a radio group; Export to file; Increment
  // filename).
  std::int32_t timer_interval = 2000;
  bool timer_enabled = false;
  bool timer_reflectance = true, timer_transmittance = false, timer_emission = false;
  bool export_to_file = false, increment_filename = false;
  std::string export_file_name;  // the export dialog's file
  std::int32_t export_filter_index = 1;

  // Status texts the window shows.
  std::string dark_label, background_label, signal_label;
  std::string stability_label = "Stability check off";
  std::string last_file_label = "No data exported";
  std::string y_axis_text;

  // ----- measurements -----
  void acquire_dark();
  void acquire_sample();
  void acquire_background();
  void DarkSpectrumClick() { acquire_dark(); }
  void ReflectanceClick() { acquire_sample(); }
  void BackgroundClick() { acquire_background(); }
  void TransmittanceClick();
  void EmissionClick();
  virtual void record_data();
  // Fills `raw` with detector counts and sets min_signal and max_signal;
  // the base gives 100 + 10000 r per pixel.
  virtual void raw_spectrum();
  // A measurement asked for while one runs: the spectrum holds 1 (a
  // background) or 0 meanwhile; true then, and the caller does not measure.
  bool placeholder_while_busy();
  virtual void get_OK() { OK = true; }
  virtual void show_error();
  virtual void edit_parameters();
  virtual float single_wavelength(std::int32_t, float, bool) { return 0.0f; }
  virtual void set_integration_time(std::int32_t) {}
  virtual void set_averaging(std::int32_t) {}

  void take_raw_data();
  void compute_dark_signal_factor();
  void copy_raw_data_to_y_data();
  void copy_spectrum_to_y_data();
  void initialize_subobjects();
  // Sets the raw spectrum's grid to the detector's and min/max_signal from
  // the values; for drivers.
  void set_raw_values(std::vector<float> counts);

  // ----- signal checks -----
  void check_signal(float minimum, float maximum);
  int dark_signal_check();
  int background_signal_check();
  int raw_signal_check();
  void sample_logging_on() { log_sample_signal = true; }
  void sample_logging_off() { log_sample_signal = false; }
  // Mean count of a spectrum over the check interval, taken in the
  // spectrum's own unit (an empty or reversed interval gives 0).
  float check_interval_average(const Tgeneric_y_field& field) const;

  // ----- continuous recording and export -----
  void start_continuous_recording();
  void stop_continuous_recording();
  void Timer2Timer();
  void export_data();
  bool Export1Click();
  // The export file name with the running number inserted before the
  // extension ("a.txt" and 7 give "a00007.txt").
  static std::string numbered_file_name(const std::string& file_name, std::int32_t number);

  // ----- imports and exports of the helper spectra -----
  bool import_correction_spectrum(const std::string& file, int format, int index, float factor);
  bool import_dark_spectrum(const std::string& file, int format, int index, float factor);
  bool import_background_spectrum(const std::string& file, int format, int index, float factor);
  bool export_correction_spectrum(const std::string& file, int format);
  bool export_dark_spectrum(const std::string& file, int format);
  bool export_background_spectrum(const std::string& file, int format);

  // ----- stability recognition -----
  void initialize_ring_buffer();
  void do_stability_check_on_new_raw_data(bool& ok);
  static std::string stability_check_status(std::int32_t classification);
  void start_scan();
  void stop_scan();
  void start_learn();
  void stop_learn();
  void start_external_scan();
  void start_external_learn();
  void update_stability_check_settings();

  // ----- high dynamic range -----
  virtual float hdr_weight(std::int32_t counts);
  void compute_hdr_spectrum();
  void hdr_dark_measurement(int k);
  void hdr_reference_measurement(int k);
  void hdr_sample_measurement(int k);
  void hdr_dark_all();
  void hdr_reference_all();
  void hdr_sample_all();
  void hdr_default_values();
  void hdr_adjust_arrays();
  void glass_gap_set_default_values();

  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;

 private:
  void simulated_data();
  void measurement();
  void bookkeeping(int kind);
  void update_background_from_ring_buffer();
  void take_dark_from_ring_buffer();
};
