#pragma once
// Ocean Optics spectrometers through the vendor driver library OOIDRV32
// (NIR512 on its NIRADC controller, USB2000, USB4000, ADC1000USB master and
// slave channel).
//
// The window reads counts per detector pixel, replaces pixel 0 by pixel 1,
// smooths over m = average_pixels neighbours with the weights 1/(|d| + 1),
//   P'[i] = sum_{d=-(m-1)}^{m-1} S(i + d) / (|d| + 1) / W,  W = 1 + sum_{j=2}^{m} 2/j,
// S mirrored at both ends, and resamples them from the pixel wavelengths
// w[p] = a0 + a1 p + a2 p^2 + a3 p^3 (nm) onto N equidistant wavelengths
// x_i = xmin + (xmax - xmin) i / (N - 1) by linear interpolation at the
// fractional pixel position wl_array[i] = (j - 1) + (x_i - w[j-1]) / (w[j] - w[j-1]),
// w[j] the first pixel wavelength >= x_i. The mean over spectrum_averaging
// scans becomes the raw spectrum of the window base.
//
// Stored after the window base: integration_time uint16 | averaging word
// uint16 = (scan_averaging - 1) + 32 (spectrum_averaging - 1) | baudrate
// uint16 | port 11 bytes | channel uint16 | > 2.37: fan, cooler, high gain
// u8 each, average_pixels int32, serial_number stream string.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "spectrometer_drivers/driver_adapters.h"

inline constexpr long double gate_ocean_options = 2.37L;
inline constexpr int ocean_table_size = 3649;

// The scan record of the driver (the fields the window uses).
struct ocean_scan_parameters {
  std::int32_t cmd = 0, fdc = 0, dsf = 100, boxcar = 0, average = 1, correct_dark = 1, extrig = 0;
  std::array<std::int32_t, 4> chan_ena{1, 0, 0, 0};
  std::array<std::vector<float>, 4> sdat;  // counts per pixel of each channel
};

// Wavelength coefficients of one channel: lambda(p) = intercept + first p + second p^2 + third p^3.
struct ocean_coefficients {
  double intercept = 0.0, first = 0.0, second = 0.0, third = 0.0;
  std::string serial_number;
};

// The driver entry points the window calls.
class ocean_library {
 public:
  virtual ~ocean_library() = default;
  virtual void config(std::int32_t spectrometer_type, std::int32_t adc_type) = 0;
  virtual void set_current_usb_serial_number(const std::string& serial_number) = 0;
  // 0 on success; fills sdat of the enabled channel.
  virtual std::int16_t do_scan(ocean_scan_parameters& scan) = 0;
  // 1 on success.
  virtual std::int32_t usb2000_coefficients(ocean_coefficients& c) = 0;
  virtual std::int32_t usb4000_coefficients(ocean_coefficients& c) = 0;  // serial number in
  virtual std::int32_t niradc_coefficients(ocean_coefficients& c) = 0;   // serial number out
  virtual std::int32_t adc1000usb_coefficients(ocean_coefficients& channel0, ocean_coefficients& channel1) = 0;
  virtual void niradc_enable_fan(bool on) = 0;
  virtual void niradc_enable_cooler(bool on) = 0;
  virtual void niradc_enable_high_gain(bool on) = 0;
  virtual double niradc_board_temperature() = 0;
  virtual double niradc_tec_temperature() = 0;
};

// The library by the program-wide choice (vendor_library.h): the installed
// "OOIDRV32" or the simulated instruments "ocean <serial number>" (an empty
// serial number: "ocean"); none when the installed library is missing.
std::unique_ptr<ocean_library> load_OOIDRV32_DLL();

// The simulated driver: a detector per serial number with the pixel count,
// saturation and coefficients of the controller chosen by config.
class simulated_ocean_library : public ocean_library {
 public:
  void config(std::int32_t spectrometer_type, std::int32_t adc_type) override;
  void set_current_usb_serial_number(const std::string& serial_number) override { serial_ = serial_number; }
  std::int16_t do_scan(ocean_scan_parameters& scan) override;
  std::int32_t usb2000_coefficients(ocean_coefficients& c) override;
  std::int32_t usb4000_coefficients(ocean_coefficients& c) override;
  std::int32_t niradc_coefficients(ocean_coefficients& c) override;
  std::int32_t adc1000usb_coefficients(ocean_coefficients& channel0, ocean_coefficients& channel1) override;
  void niradc_enable_fan(bool on) override { fan = on; }
  void niradc_enable_cooler(bool on) override { cooler = on; }
  void niradc_enable_high_gain(bool on) override { high_gain = on; }
  double niradc_board_temperature() override { return 31.25; }
  double niradc_tec_temperature() override { return cooler ? -10.5 : 24.0; }
  bool fan = false, cooler = false, high_gain = false;

  // The instrument of a serial number (and of the slave channel of an
  // ADC1000USB: serial number + " slave").
  static std::string instrument_name(const std::string& serial_number);

 private:
  struct simulated_detector& detector(int channel);
  std::int32_t adc_type_ = 4;
  std::string serial_;
};

class Tocean_main : public Tmain {
 public:
  Tocean_main();
  ~Tocean_main() override;

  std::string adc_label = "NIRADC", spectrometer_label = "NIR512", temperature_label,
              serial_number_label = "---", overexposed_label = "Overexposed";
  bool temperature_label_visible = false, serial_number_label_visible = false, overexposed_label_visible = false;
  std::vector<float> wl_array = std::vector<float>(ocean_table_size, 0.0f);
  std::array<std::vector<double>, 2> wavelengths{std::vector<double>(ocean_table_size, 0.0),
                                                 std::vector<double>(ocean_table_size, 0.0)};
  std::string the_com_port = "Com 1";
  ocean_scan_parameters sp;
  std::int32_t adc_type = 4, spectrometer_type = 512;
  std::uint16_t integration_time = 100, spectrum_averaging = 1, scan_averaging = 1, baudrate = 57600, channel = 1;
  std::string serial_number;
  bool fan_enabled = true, cooler_enabled = true, high_gain_enabled = false;
  std::int32_t average_pixels = 1;
  // Counts at or above which a spectrum is overexposed (the window's own
  // level, distinct from the window base's signal maximum).
  std::int32_t max_signal = 64000;

  std::unique_ptr<ocean_library> library;
  // The library's name in messages.
  static constexpr const char* library_name = "OOIDRV32";

  virtual bool Initialize_spectrometer();
  void raw_spectrum() override;
  void record_data() override;
  void edit_parameters() override;
  // The parameter dialog's entries as texts: integration time, spectrum
  // averaging, scan averaging, port, baud-rate item, channel a checked, fan,
  // cooler, high gain, serial number, pixels. Takes each valid entry and
  // answers the first fault's message (empty when all were valid).
  struct parameter_entries {
    std::string integration_time, spectrum_averaging, scan_averaging, port;
    int baudrate_item = 5;
    bool channel_a = true, fan = true, cooler = true, high_gain = false;
    std::string serial_number, pixels;
  };
  parameter_entries parameter_texts() const;
  std::string apply_parameter_entries(const parameter_entries& entries);
  // The parameter dialog "Tocean_parameter_dialog" (the windows library
  // installs it): the entries to show and which controls the ADC code
  // enables; the entries after OK, nothing after Cancel. edit_parameters
  // shows it again after a fault's message until the entries are valid or
  // it is cancelled; then the driver is initialised again.
  struct parameter_request {
    std::string caption;
    parameter_entries entries;
    std::int32_t adc_type = 4;
    bool channel_enabled = true, options_enabled = false;
  };
  using parameter_dialog_handler = std::function<std::optional<parameter_entries>(const parameter_request&)>;
  static parameter_dialog_handler& parameter_dialog();
  parameter_request parameter_dialog_request() const;

  // "Export original wavelength": the pixel wavelengths of channel 1
  // (pixels 0 .. N-1) into the workbook's active sheet, one a row from the
  // current cell down; false (with a message) without a workbook.
  bool Exportoriginalwavelength1Click();

  // Number of device points N (= dev_nop) and the resampling positions.
  void compute_wl_array();
  // Adds a spectrum of counts per pixel p (at least sum.size() >= 2 of them)
  // to `sum`, each inner point resampled linearly at its position wl_array,
  // the first and last pixel as they are.
  template <class Counts>
  void add_resampled(std::vector<double>& sum, const Counts& p) const {
    const auto n = static_cast<std::int32_t>(sum.size());
    sum[0] += p[0];
    for (std::int32_t i = 1; i <= n - 2; ++i) {
      const float pos = wl_array[static_cast<std::size_t>(i)];
      const auto k = std::clamp(static_cast<std::int32_t>(pos), 0, n - 2);
      const double f = pos - static_cast<float>(k);
      sum[static_cast<std::size_t>(i)] += p[static_cast<std::size_t>(k)] * (1.0 - f) + p[static_cast<std::size_t>(k + 1)] * f;
    }
    sum[static_cast<std::size_t>(n - 1)] += p[static_cast<std::size_t>(n - 1)];
  }
  // Pixel smoothing of the counts over average_pixels neighbours.
  static void smooth_pixels(std::vector<float>& counts, std::int32_t average_pixels);
  // "Dark spectrum overexposed!" and so on; empty when none is.
  std::string overexposure_text() const;
  void overexposure_check();
  // Reads a wavelength file ("OO_adc2000usb_master.txt" ...) into a channel
  // table; false when it does not exist.
  bool read_wavelength_file(const std::string& path, int table);
  // The same from a text: after a line beginning ">>>>>" (or from the first
  // line without one) one wavelength a line for pixels 0 .. N-1; a line that
  // is no number leaves that pixel's wavelength as it was.
  void read_wavelengths(std::istream& in, int table);

  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;

 protected:
  void set_wavelengths_from(const ocean_coefficients& c, int table);
  int table_of_channel() const { return channel == 2 ? 1 : 0; }
};

// ----- the adapters -----

class ocean_spectrometer : public window_adapter<Tocean_main> {
 public:
  explicit ocean_spectrometer(void* parent_window = nullptr,
                              std::unique_ptr<Tocean_main> window = std::make_unique<Tocean_main>());
  Tocean_main* the_ocean_spectrometer() { return the_window.get(); }

 protected:
  void after_loading() override { the_window->Initialize_spectrometer(); }
};

class ocean_spectrometer_t : public ocean_spectrometer {
 public:
  explicit ocean_spectrometer_t(void* parent_window = nullptr);
};

// The adapters of one controller: type name, labels, driver codes.
class ocean_controller_spectrometer : public ocean_spectrometer {
 public:
  ocean_controller_spectrometer(const std::string& type, const std::string& adc_caption,
                                const std::string& spectrometer_caption, std::int32_t adc_type,
                                std::int32_t spectrometer_type, void* parent_window = nullptr);
};

struct ocean_nir512 : ocean_controller_spectrometer {
  explicit ocean_nir512(void* parent_window = nullptr);
};
struct ocean_usb2000 : ocean_controller_spectrometer {
  explicit ocean_usb2000(void* parent_window = nullptr);
};
struct ocean_usb4000 : ocean_controller_spectrometer {
  explicit ocean_usb4000(void* parent_window = nullptr);
};
struct ocean_adc1000usb : ocean_controller_spectrometer {
  explicit ocean_adc1000usb(void* parent_window = nullptr);
};

void register_ocean_device_types();
