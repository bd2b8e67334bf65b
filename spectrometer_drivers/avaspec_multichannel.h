#pragma once
// The AvaSpec multichannel forms: up to 16 Avantes spectrometers through
// the avaspec library, listed, activated, configured per row of a settings
// grid, measured together (optionally synchronised to a master) and, for
// moving glass, searched for gaps and panes.
//
// Two forms share the work: Tavaspec_multi_form_qx, which the multi-channel
// devices own, and Tavantes_avaspec_multichannel_form, which the USB2 device
// window owns. Each class keeps one device table per process, shared by
// all its instances. The form is a model: its controls are plain fields,
// which its window shows and edits (gui/).
//
// Glass searches judge a scan by its mean over the middle half of the
// measured range: with s and e the start and stop pixel of the first
// spectrometer's settings, h = (e - s) div 2, q = h div 2, the mean of the
// scan's positions q .. q + h (position 0 is pixel s), summed in single
// precision. Training keeps the largest mean M. A gap candidate has
// |m - M| / M < t; the search ends at the first candidate not brighter than
// the best one so far, or at the first non-candidate after a candidate, and
// gives the brightest candidate. A pane is taken at the second of two
// consecutive dark scans ((M - m) / M > t) whose means agree within t.
// Without a training (M = 0) no scan is a candidate and none is dark.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "spectrometer_drivers/avaspec_library.h"

class vav_spectrum_ring_buffer;

// A grid of texts addressed (column, row) from 0; row 0 holds the headings.
class string_grid {
 public:
  string_grid(int columns, int rows, int fixed_columns = 0);
  int col_count() const { return columns_; }
  int row_count() const { return rows_; }
  int fixed_cols() const { return fixed_; }
  // Cells outside the grid read as empty and ignore writes.
  const std::string& cell(int column, int row) const;
  void set_cell(int column, int row, const std::string& text);
  void clear_rows_from(int first_row);
  int row = 1;  // the selected row

 private:
  int columns_, rows_, fixed_;
  std::vector<std::string> cells_;
};

struct avaspec_device_record {
  AvsIdentityType avsID;
  std::int32_t avsDeviceHandle = avs_invalid_handle;
  EthernetSettingsType E_Settings;
  DeviceConfigType avsparam;
  MeasConfigType PrepareMeasParam;
  std::uint32_t NrMeas = 0;
  std::uint32_t PreviousTimeStamp = 0;
  std::uint32_t m_Failures = 0;
};

struct avaspec_device_table {
  std::array<avaspec_device_record, 16> m_Device{};
  std::int32_t m_NrOfDevices = 0;
  std::uint64_t m_StartTicks = 0;
  std::uint32_t m_TotalFailures = 0;
};

struct chart_series {
  bool active = false;
  std::string title;
  std::vector<double> x, y;
};

std::string avaspec_status_text(std::uint8_t status);
// The detector name of a sensor type; empty for the codes without a name.
std::string avaspec_detector_name(std::uint8_t sensor_type);
std::string avaspec_reset_text(std::uint8_t reasons);

class avaspec_form_base;
// Opens (true) or closes (false) the window of a form; set by the programs
// with windows, empty otherwise.
std::function<void(avaspec_form_base&, bool)>& avaspec_form_window_opener();

class avaspec_form_base : public message_window {
 public:
  avaspec_form_base(avaspec_device_table& table, std::string caption);
  ~avaspec_form_base() override;

  avaspec_device_table& table;
  std::string caption;

  // ----- controls -----
  std::array<std::string, 3> status_panels;
  std::int32_t ConnectRGrp = 0;  // 0 USB, 1 Ethernet, 2 Both, -1 none
  bool btnActivate_enabled = false, btnStartMeasurement_enabled = false, btnStopMeasurement_enabled = false;
  bool chkSync_enabled = false, chkSync_checked = false;
  std::vector<std::string> cbMaster_items;
  std::int32_t cbMaster_index = -1;
  std::string cbMaster_text;
  bool chkPreScan_visible = false, chkPreScan_checked = false;
  std::string edtNrOfScans = "1", edtUpdateRate = "1", edtTotalTime = "0";
  bool chkDisableGraph = false;
  std::string output_label = "output_label";
  string_grid sgShowList{3, 30};
  string_grid sgMeasData{8, 30, 3};
  string_grid sgTimeInfo{4, 30};
  std::array<chart_series, 16> series;
  double axis_min = 300.0, axis_max = 1100.0;
  double axis_counts_max = 70000.0;  // the chart's count axis runs from -100 (0) to here
  bool legend_visible = false;
  bool visible = false;
  bool busy_cursor = false;
  // Called when the model changed so that a shown window can follow.
  std::function<void()> changed;

  // ----- per-device results -----
  bool measurement_in_progress_flag = false;
  std::array<std::vector<double>, 16> my_wavelengths, my_spectral_data;
  std::array<std::int32_t, 16> my_np{};

  // ----- glass scanning -----
  std::int32_t operation_mode = 0;
  std::int32_t max_scans_before_timeout = 0;
  std::int32_t sample_count = 0;
  float continuous_scan_threshold = 0.0f;
  float max_intensity = 0.0f, max_intensity_gap_search = 0.0f, sample_intensity = 0.0f;
  float allowed_avg_signal_deviation = 0.01f;
  std::int64_t start_time_in_ms = 0;
  std::vector<std::string> data_logger;
  bool scan_timeout = false;
  // Ring-buffer classification per channel.
  std::array<vav_spectrum_ring_buffer*, 16> ring_buffer{};
  std::array<std::int64_t, 16> last_background_time_ms{};
  std::array<std::int32_t, 16> line_speed{}, acquisition_distance{}, channel_active{};
  // What the classification of each channel decided last (ring-buffer status).
  std::array<std::int32_t, 16> buffer_status{};
  std::array<bool, 16> measure_sample_flag{}, display_sample_spectrum{};
  // Upper bound of the waits for scans in ms (0: none); the waits of the
  // glass operations and of do_a_measurement end there with the measurement
  // stopped, so a missing device never hangs the program; without an open
  // spectrometer they end at once.
  std::uint32_t wait_limit_ms = 60000;

  // ----- operations -----
  // Shows or hides the form's window (when the program has windows).
  void show();
  void hide();
  virtual void btnCommunicationClick();
  void UpdateList();
  virtual void btnActivateClick();
  void GetDeviceData();
  virtual void chkSyncClick();
  void chkPreScanClick();
  virtual void btnStartMeasurementClick();
  void btnStopMeasurementClick();
  void AVSDataIsHere(std::uint64_t wparam, std::intptr_t lparam);
  void HandleDeviceReset(std::uint64_t wparam);
  void OnDeviceChange(std::uint64_t wparam, std::intptr_t lparam);
  void handle_message(std::uint32_t message, std::uint64_t wparam, std::intptr_t lparam) override;

  // Glass operations.
  void disable_graph() { chkDisableGraph = true; }
  void enable_graph() { chkDisableGraph = false; }
  void training(std::int32_t scans);
  void find_gap(std::int32_t scans);
  void find_sample(std::int32_t scans);
  void start_continuous_scan();
  void test_routine();
  void careful_measurement();
  bool do_the_training(std::int32_t scans);
  bool find_next_gap(std::int32_t scans, float tolerance);
  bool find_next_sample(std::int32_t scans, float threshold);
  void handle_ring_buffer_data();
  float compute_average(const double* counts) const;

  // The buttons "Training", "Find gap", "Find sample".
  void training_button_click() { training(100); }
  void gap_search_click();
  void sample_search_click();

  // Waits in steps of `step_ms` processing window messages until the
  // in-progress flag is clear; false when the wait limit ended it.
  bool wait_for_measurement(std::uint32_t step_ms);

 protected:
  // The vendor library of the form.
  virtual avaspec_library* library() const { return avaspec_entry_points(); }
  virtual std::string status_text(std::uint8_t status) const { return avaspec_status_text(status); }
  virtual std::string detector_name(std::uint8_t sensor_type) const { return avaspec_detector_name(sensor_type); }
  virtual bool status_in_use(const std::string& text) const {
    return text == "USB_IN_USE_BY_APPLICATION" || text == "ETH_IN_USE_BY_APPLICATION";
  }
  virtual bool status_available(std::uint8_t status) const { return status == 1 || status == 4; }
  // Runs before the master of a synchronised start is started.
  virtual void before_master_start() {}
  // How the form reports a device fault.
  virtual void report(const std::string& text) = 0;
  // After the glass step: the per-channel copy, statistics, display and
  // the scan limit in the order of the form.
  virtual void after_glass_step(int k, const double* counts, std::uint32_t delta) = 0;
  virtual void on_stop() {}
  virtual void log_start(int /*k*/, std::int32_t /*scans*/) {}
  void notify() {
    if (changed) changed();
  }
  void retrieve_measured_data(int k, const double* counts);
  void update_statistics(int k, std::uint32_t delta);
  void update_chart(int k, const double* counts);
  void check_scan_limit();
  void check_if_all_scans_are_done();
  std::int32_t scans_requested() const;
  // The glass step of the operation mode on device k's scan; true when it
  // took its result (the stored first spectrum must then stay).
  bool glass_step(int k, const double* counts);
  bool result_taken_ = false;

 private:
  void store_first(const double* counts, bool with_wavelengths);
  void prepare_glass(std::int32_t scans);
  std::vector<double> candidate_;
};

class Tavaspec_multi_form_qx : public avaspec_form_base {
 public:
  explicit Tavaspec_multi_form_qx(std::string caption = "Avantes");
  static avaspec_device_table& module_table();
  // Sets the flag and starts one measurement of all activated spectrometers;
  // returns at once (the owner waits).
  void do_a_measurement();

 protected:
  void report(const std::string& text) override;
  void after_glass_step(int k, const double* counts, std::uint32_t delta) override;
};

class Tavantes_avaspec_multichannel_form : public avaspec_form_base {
 public:
  explicit Tavantes_avaspec_multichannel_form(std::string caption = "Avantes AvaSpec");
  static avaspec_device_table& module_table();
  // Sets the flag, starts and waits in 10 ms steps until the measurement is
  // complete; false when the wait limit stopped it.
  bool do_a_measurement();

 protected:
  void report(const std::string& text) override;
  void after_glass_step(int k, const double* counts, std::uint32_t delta) override;
  void on_stop() override;
  void log_start(int k, std::int32_t scans) override;
};
