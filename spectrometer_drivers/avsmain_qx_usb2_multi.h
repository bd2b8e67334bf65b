#pragma once
// The AS5216 multichannel form: Avantes spectrometers of the AS5216
// generation through the as5216 library, over USB only, with the device
// table, settings grid, synchronised start and data messages of the AvaSpec
// forms (avaspec_multi_form_qx_unit.h). Status codes 0 .. 3 ("UNKNOWN",
// "AVAILABLE", "IN_USE_BY_APPLICATION", "IN_USE_BY_OTHER"). Without a
// spectrometer the form simulates five: a start then fills 1024 points from
// 300 nm per device (a gap level 1.0 for 4 s every 40 s, the devices 3 s
// apart, else 0.6; 0.05 with the light off), and no measurement completes.

#include "spectrometer_drivers/avaspec_multi_form_qx_unit.h"

// The as5216 library: the calls of avaspec plus AVS_GetNumPixels.
avaspec_library* as5216_entry_points();
void unload_as5216_library();

class simulated_as5216_library : public simulated_avaspec_library {
 public:
  simulated_as5216_library();
  std::int32_t AVS_GetList(std::uint32_t size, std::uint32_t& required_size,
                           std::vector<AvsIdentityType>& list) override;
  std::int32_t AVS_Init(std::int16_t port) override;
};
simulated_as5216_library* simulated_as5216();

std::string as5216_status_text(std::uint8_t status);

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
