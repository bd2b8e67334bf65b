#pragma once
// ETA-Optik spectrometers: "Eta-Optik reflectance" and "Eta-Optik
// transmittance" on the spec32 library (Teta_main), "Eta-Optik 2005" on the
// specdrv library (Teta_2005, eta_2005.h).
//
// Pixel map: the window's grid has N = dev_nop points x_j = dev_min +
// (dev_max - dev_min) j / (N - 1) (single precision), dev_min and dev_max the
// first and last pixel wavelengths w[0], w[N-1]. For each inner point the
// first pixel k with w[k] >= x_j (searched forward only) gives the fractional
// pixel position
//   wl_array[j] = (k - 1) + (x_j - w[k-1]) / (w[k] - w[k-1]).
// Measurement: for each of the spectrum_averaging spectra d (counts per
// pixel) raw[0] += d[0], raw[N-1] += d[N-1] and for the inner points, p and
// f the integer part and fraction of wl_array[j],
//   raw[j] += (1 - f) d[p] + f d[p + 1];
// then raw := raw / spectrum_averaging (a failed spectrum is skipped but
// still counted), m := mean(raw), and the scattering correction
//   raw := raw - m x scattering_factor.
//
// Stored after the window base (little-endian, no generation gates):
// integration_time u16 | averaging word u16 = (scan_averaging - 1) + 32
// (spectrum_averaging - 1) | baudrate u16 | detector u16 | controller u16 |
// port, the low byte of 11 characters | (Teta_2005:) serial number stream
// string | connection_port int32.

#include <array>
#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "spectrometer_drivers/driver_adapters.h"
#include "spectrometer_drivers/eta_library.h"

inline const std::array<const char*, 5> eta_controller_names = {"ETA_DUMMY", "ETA_PC", "ETA_MC", "ETA_MC_IO",
                                                                 "ETA_MC_166"};
inline const std::array<const char*, 4> eta_detector_names = {"Test dummy", "ETA_CSC", "ETA_CSD", "ETA_CSD_F "};
inline const std::array<int, 6> eta_baudrates = {2400, 4800, 9600, 19200, 38400, 57600};

class Teta_main : public Tmain {
 public:
  explicit Teta_main(std::string caption = "ETA Optik spectrometer");
  ~Teta_main() override;

  std::int16_t eta_handle = 0;
  eta_array the_data{};
  std::array<float, eta_array_size> wl_array{};
  eta_array wavelengths{};
  std::string the_com_port;  // "COM1" ...; empty for none
  std::uint16_t integration_time = 18, spectrum_averaging = 1, scan_averaging = 1;
  std::uint16_t controller = 3, detector = 2, baudrate = 57600;
  float scattering_factor = 0.004f;

  std::unique_ptr<eta_spec32_library> library;
  static constexpr const char* library_name = "spec32";

  virtual bool Initialize_spectrometer();
  void record_data() override;
  void raw_spectrum() override;
  void edit_parameters() override;
  // The pixel map (wl_array) of the current wavelengths and grid.
  void wavelength_handling();
  // A wavelength file: the first number of each line is the wavelength of
  // the next pixel, for at most dev_nop pixels; a line without a finite
  // number leaves its pixel's wavelength as it was.
  void read_wavelengths(std::istream& in);
  // "Export last raw data": pixel wavelength and counts of the last
  // spectrum, one pixel a row from the workbook's current cell; false (with
  // a message) without a workbook.
  bool Exportlastrawdata1Click();

  // The parameter dialog's entries as shown and typed. Port: "Com 1" ...,
  // empty, or (2005) "USB port", "Serial port", "No hardware".
  struct parameter_entries {
    int controller_item = 3, detector_item = 2, baudrate_item = 5;
    std::string spectrum_averaging, scan_averaging, integration_time, port, scattering_factor;
    std::string serial_number;  // 2005 only
  };
  struct parameter_request {
    std::string caption = "ETA Optik spectrometer parameters";
    bool specdrv = false;  // the 2005 dialog (serial number and port kind; no controller, detector, baud rate)
    parameter_entries entries;
  };
  // The dialog the windows library installs: the entries after OK, nothing
  // after Cancel.
  using parameter_dialog_handler = std::function<std::optional<parameter_entries>(const parameter_request&)>;
  static parameter_dialog_handler& parameter_dialog();
  virtual parameter_request parameter_dialog_request() const;
  // Takes over the entries when all are valid (empty answer); otherwise
  // changes nothing and answers the first fault's message.
  virtual std::string apply_parameter_entries(const parameter_entries& entries);

  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;

 protected:
  void message(const std::string& text) const;
  // Resamples one spectrum of counts per pixel onto the grid and adds it.
  void add_spectrum(std::vector<double>& sum, const eta_array& data) const;
  // Divides by the averaging and subtracts the scattering share of the mean.
  void finish_raw_spectrum(std::vector<double>& sum);
  // Re-creates the window's spectra when the device grid changed.
  void take_device_grid();
  virtual bool library_present() const { return library != nullptr; }
  virtual const char* used_library_name() const { return library_name; }
  // The entries both dialogs share, checked in the dialog's order: the
  // first fault's message, or empty with the values in `out`.
  struct common_values {
    std::uint16_t integration_time = 0, spectrum_averaging = 1, scan_averaging = 1;
    float scattering_factor = 0.0f;
  };
  static std::string read_common_entries(const parameter_entries& e, common_values& out);
  void apply_common_values(const common_values& v);
};

// ----- the adapters -----

class eta_spectrometer : public window_adapter<Teta_main> {
 public:
  explicit eta_spectrometer(void* parent_window = nullptr,
                            std::unique_ptr<Teta_main> window = std::make_unique<Teta_main>());
  Teta_main* the_eta_spectrometer() { return the_window.get(); }
};

class eta_spectrometer_t : public eta_spectrometer {
 public:
  explicit eta_spectrometer_t(void* parent_window = nullptr);
};

void register_eta_device_types();
