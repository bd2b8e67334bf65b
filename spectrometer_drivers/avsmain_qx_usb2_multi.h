#pragma once
// The AS5216 multichannel form: Avantes spectrometers of the AS5216
// generation through the as5216 library, over USB only, with the device
// table, settings grid, synchronised start and data messages of the AvaSpec
// forms (avaspec_multichannel.h). Status codes 0 .. 3 ("UNKNOWN",
// "AVAILABLE", "IN_USE_BY_APPLICATION", "IN_USE_BY_OTHER"). Without a
// spectrometer the form simulates five: a start then fills 1024 points from
// 300 nm per device (a gap level 1.0 for 4 s every 40 s, the devices 3 s
// apart, else 0.6; 0.05 with the light off), and no measurement completes.
//
// Glass tracking per active device (ring buffer of 3 spectra): a stable
// spectrum like the dark is dark (status 1), like the background a gap
// (status 2, the sample is armed and the time noted), else glass (status 0;
// the armed sample is taken once the line moved past the acquisition
// distance). Distances: d_edge = (now - gap time) / 60000 x line speed,
// d_dark = dark duration / 60000 x line speed (speed per minute). A dark
// measurement may start when for every exporting device 0 .. 4 either the
// pending sample point lies beyond d_edge + d_dark, or, the sample taken,
// d_edge + d_dark stays within the glass length of 600.

#include <array>
#include <memory>

#include "acquisition/spectrum_ring_buffer.h"
#include "spectrometer_drivers/avaspec_multichannel.h"

// The as5216 library: the calls of avaspec plus the digital and analog
// inputs and outputs and the EEPROM write. By the program-wide choice the
// simulation, or the installed "as5216" (open_installed_avaspec_library;
// null when it is not installed).
avaspec_library* as5216_entry_points();
void unload_as5216_library();

class simulated_as5216_library : public simulated_avaspec_library {
 public:
  simulated_as5216_library();
  std::int32_t AVS_GetList(std::uint32_t size, std::uint32_t& required_size,
                           std::vector<AvsIdentityType>& list) override;
  std::int32_t AVS_Init(std::int16_t port) override;
  std::int32_t AVS_SetDigOut(std::int32_t handle, std::uint8_t port, std::uint8_t value) override;
  std::int32_t AVS_GetDigIn(std::int32_t handle, std::uint8_t port, std::uint8_t& value) override;
  std::int32_t AVS_SetAnalogOut(std::int32_t handle, std::uint8_t port, float volts) override;
  std::int32_t AVS_GetAnalogIn(std::int32_t handle, std::uint8_t port, float& value) override;
  std::int32_t AVS_SetParameter(std::int32_t handle, const DeviceConfigType& config) override;
  // Every AVS_SetDigOut call (handle, port, value); the answer of the next ones.
  std::vector<std::array<std::int32_t, 3>> digital_outputs;
  std::int32_t digital_output_answer = 0;
  // The inputs every active device reads (set by the tests), the analog
  // outputs last set per device index, and the EEPROM writes (device index).
  std::array<std::uint8_t, as5216_digital_inputs> digital_inputs{};
  std::array<float, as5216_analog_inputs> analog_inputs{};
  std::array<std::array<float, as5216_analog_outputs>, 16> analog_outputs{};
  std::vector<int> eeprom_writes;
};
simulated_as5216_library* simulated_as5216();

std::string as5216_status_text(std::uint8_t status);

// The setting windows of the AS5216 family (digital I/O, analog I/O,
// EEPROM), opened from the device list's window; the windows library
// installs the opener (empty without windows).
enum class as5216_setting { digital_io, analog_io, eeprom };
std::function<void(as5216_setting)>& as5216_setting_window_opener();

class Tavsmain_qx_5216_multi : public avaspec_form_base {
 public:
  explicit Tavsmain_qx_5216_multi(std::string caption = "Avantes AS5216");
  ~Tavsmain_qx_5216_multi() override;
  static avaspec_device_table& module_table();

  void* my_boss = nullptr;
  std::int32_t no_channels = 0;
  bool hardware_present = false;
  std::int32_t duration_dark_measurement_ms = 0;
  std::int32_t shutter_io = 2, shutter_on_value = 1, shutter_off_value = 0;
  bool shutter_is_on = true;

  void set_number_of_channels(std::int32_t n) { no_channels = n; }
  // Sets the flag and starts; returns at once.
  void do_a_measurement();
  void btnCommunicationClick() override;
  void btnActivateClick() override;
  void chkSyncClick() override;
  void btnStartMeasurementClick() override;
  void master_channel_buttonClick();
  void get_simulated_spectra();

  // ----- glass tracking and light shutter -----
  std::array<std::unique_ptr<vav_spectrum_ring_buffer>, 16> owned_ring_buffers;
  std::array<std::int32_t, 16> export_results{};
  static constexpr double glass_length = 600.0;
  // Sets up device i's ring buffer: 3 spectra, 0 .. 1000 nm with the
  // detector's pixels (simulation: 300 .. 1000 nm, 1024 points).
  void set_up_ring_buffer(int device, std::int32_t pixels, float lo, float hi);
  // d_edge = (now - last background) / 60000 x line speed;
  // d_dark = dark duration / 60000 x line speed.
  float distance_from_glass_edge(int device, std::int64_t now) const;
  float distance_during_dark(int device) const;
  // May a dark measurement start now (devices 0 .. 4 with export_results 1)?
  bool start_dark_during_scan_ok(std::int64_t now);
  bool start_dark_during_scan_ok();
  void shutter_on();
  void shutter_off();
  void reset_ring_buffer_status();
  void set_learning();
  void set_learning_false();
  void set_learning_first_round();
  void measure_sample_false();

 protected:
  avaspec_library* library() const override { return as5216_entry_points(); }
  std::string status_text(std::uint8_t status) const override { return as5216_status_text(status); }
  std::string detector_name(std::uint8_t t) const override { return t <= 10 ? avaspec_detector_name(t) : ""; }
  bool status_in_use(const std::string& text) const override { return text == "IN_USE_BY_APPLICATION"; }
  bool status_available(std::uint8_t status) const override { return status == 1; }
  void before_master_start() override;
  void report(const std::string& text) override;
  void after_glass_step(int k, const double* counts, std::uint32_t delta) override;
};
