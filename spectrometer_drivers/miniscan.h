#pragma once
// MiniScan colour spectrophotometers on a serial port: a reflectance
// spectrum of 31 values, 400 to 700 nm in 10 nm steps. The instrument is
// woken by the byte 0xAA (answer: a byte 0x00 or 0xAA) and measures on the
// bytes 01 40 45 86; its answer, from its first blank on, holds 31 fields
// of 7 characters, each the reflectance in percent.
//
// The customer-1 window measures a coated glass three times (film side,
// film side with the reference mirror behind, glass side) and derives per
// wavelength, with Rs the mirror's reflectance,
//   T = sqrt((R_mirror - R_f) (1 - Rs R_g) / Rs)
// (a negative radicand, a mirror measurement below the film-side one, gives 0).
//
// Stored: the spectrum window's block, then the port number (int32); the
// customer-1 window adds its mirror spectrum's block.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "spectrometer_drivers/qccom_serial_port.h"
#include "spectrometer_drivers/driver_adapters.h"

class Tminiscan_data : public Tgeneric_y_field {
 public:
  Tminiscan_data();
  T_QCCom32 serial_port;

  virtual void acquire_data();
  // Parses the measurement answer: 31 values (percent) or none with the
  // values that did parse in `partial`.
  static std::optional<std::array<float, 31>> parse_reply(const std::string& reply, std::array<float, 31>& partial,
                                                          std::array<bool, 31>& parsed);
  // One measurement (wake-up and measure) in percent; none after a failure,
  // which it reports.
  std::optional<std::array<float, 31>> measure_percent(bool show_conversion_error = true);
  void Connectionparameters1Click() { serial_port.Pick_port_only(); }

  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;

 protected:
  std::array<float, 31> last_values_{};
  std::array<bool, 31> last_parsed_{};
};

class Tminiscan_special1 : public Tminiscan_data {
 public:
  Tminiscan_special1();
  std::array<float, 31> rf{}, r_mirror{}, rg{}, t{};
  std::unique_ptr<Tgeneric_y_field> rs;

  void acquire_data() override;
  void save_spectra();
  void Mirrorreflectance1Click() { rs->show(); }
  // Rf with data pen 2, then T (pen 3) and Rg (pen 4) into the same frame.
  void do_plot(drawing_surface& canvas) override;

  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;
};

class miniscan_spectrometer : public window_adapter<Tminiscan_data> {
 public:
  explicit miniscan_spectrometer(void* parent_window = nullptr);
  void acquire() override { the_window->acquire_data(); }
  void save_spectrum() override;
  float get_value(float) override { return 0.0f; }
};

class miniscan_spectrometer_c1 : public window_adapter<Tminiscan_special1> {
 public:
  explicit miniscan_spectrometer_c1(void* parent_window = nullptr);
  void acquire() override { the_window->acquire_data(); }
  void save_spectrum() override { the_window->save_spectra(); }
  float get_value(float) override { return 0.0f; }
  void export_spectrum(float& x_min, float& x_max, std::int32_t& no_points, spec_unit_type& unit,
                       std::vector<float>& data, int channel) override;
};

void register_miniscan_device_types();
