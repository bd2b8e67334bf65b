#pragma once
// The two ETA-Optik spectrometer libraries: spec32 (the older controllers,
// entry points bound by ordinal under Windows) and specdrv (its "ETASpec_"
// functions). Each is an interface with the calls the ETA windows make, the
// installed Linux library looked up by the declared names (a Linux shared
// library has no ordinals; the ordinals are kept below for reference), and a
// simulated library over the simulated detector of vendor_library.h.
//
// Both libraries exchange spectra and wavelength tables as arrays of 1024
// Doubles, one per detector pixel. Results are signed 16-bit; 0 is success
// except for eta_init (a handle, 0 on failure), eta_setstartpixel and
// eta_setcompression (not 0 on success) and ETASpec_InitParams2 (a handle,
// 1 or more on success).
//
// The simulated spec32 controller is the instrument "eta spec32"; its pixel
// count is the number of points eta_init is given. The simulated specdrv
// spectrometers are the instruments "eta specdrv <serial number>" (serial
// "000000" at first, 1024 pixels), found on the USB (1) and serial (2) ports;
// port 3 means no hardware and finds none.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

inline constexpr int eta_array_size = 1024;
using eta_array = std::array<double, eta_array_size>;

// ----- spec32 -----

class eta_spec32_library {
 public:
  virtual ~eta_spec32_library() = default;
  virtual std::int16_t eta_init(std::uint16_t detector, std::uint16_t controller, const char16_t* port,
                                std::uint16_t one, std::uint16_t points, std::uint16_t integration_time,
                                std::uint16_t scan_averaging, std::uint16_t zero) = 0;
  virtual std::int16_t eta_get_no_pixels(std::int16_t handle) = 0;
  virtual std::int16_t eta_loadparameterseprom(std::int16_t handle) = 0;
  virtual std::int16_t eta_setstartpixel(std::int16_t handle, std::uint16_t pixel) = 0;
  virtual std::int16_t eta_setcompression(std::int16_t handle, std::uint16_t compression) = 0;
  virtual std::int16_t eta_getwavelengths(std::int16_t handle, eta_array& wavelengths) = 0;
  virtual std::int16_t eta_measurement(std::int16_t handle, eta_array& data, std::uint16_t zero) = 0;
  virtual std::int16_t eta_close(std::int16_t handle) = 0;
};

// Declared names and Windows ordinals of the spec32 entry points.
struct eta_spec32_entry {
  const char* name;
  int ordinal;
};
extern const std::array<eta_spec32_entry, 8> eta_spec32_entries;

// By the program-wide library choice: the simulation, or the installed
// "spec32" (null when it is not there or lacks an entry point).
std::unique_ptr<eta_spec32_library> load_spec32_library();

class simulated_spec32_library : public eta_spec32_library {
 public:
  std::int16_t eta_init(std::uint16_t detector, std::uint16_t controller, const char16_t* port, std::uint16_t one,
                        std::uint16_t points, std::uint16_t integration_time, std::uint16_t scan_averaging,
                        std::uint16_t zero) override;
  std::int16_t eta_get_no_pixels(std::int16_t handle) override;
  std::int16_t eta_loadparameterseprom(std::int16_t handle) override;
  std::int16_t eta_setstartpixel(std::int16_t handle, std::uint16_t pixel) override;
  std::int16_t eta_setcompression(std::int16_t handle, std::uint16_t compression) override;
  std::int16_t eta_getwavelengths(std::int16_t handle, eta_array& wavelengths) override;
  std::int16_t eta_measurement(std::int16_t handle, eta_array& data, std::uint16_t zero) override;
  std::int16_t eta_close(std::int16_t handle) override;

  static struct simulated_detector& detector();
  // What the windows did, for the tests (all instances of the process).
  struct record {
    std::vector<std::string> calls;  // entry point names in the order of calling
    std::uint16_t detector = 0, controller = 0, points = 0, integration_time = 0, scan_averaging = 0;
    std::u16string port;
    std::int16_t open_handle = 0;
    std::int32_t measurements = 0;
    // Measurement numbers (1, 2, ... since the last reset) that fail with
    // `failure_code`.
    std::set<std::int32_t> failing_measurements;
    std::int16_t failure_code = 7;
    std::int16_t eeprom_result = 0, wavelengths_result = 0;
  };
  static record& log();
  static void reset();
};

// ----- specdrv -----

class eta_specdrv_library {
 public:
  virtual ~eta_specdrv_library() = default;
  virtual std::int16_t ETASpec_ScanDevices(std::int32_t port) = 0;
  virtual std::int16_t ETASpec_GetNumDevices() = 0;
  virtual std::int16_t ETASpec_InitParams2(std::int32_t port, const char16_t* serial_number) = 0;
  virtual std::int16_t ETASpec_LoadParametersEEPROM(std::int16_t handle) = 0;
  virtual std::int16_t ETASpec_GetNumberOfPixel(std::int16_t handle, std::int32_t& pixels) = 0;
  virtual std::int16_t ETASpec_GetWavelengths(std::int16_t handle, eta_array& wavelengths) = 0;
  virtual std::int16_t ETASpec_SetIntegrationTime(std::int16_t handle, double ms) = 0;
  virtual std::int16_t ETASpec_SetAveraging(std::int16_t handle, std::int32_t scans) = 0;
  virtual std::int16_t ETASpec_Measurement(std::int16_t handle, std::int16_t one) = 0;
  virtual std::int16_t ETASpec_GetSpectrum(std::int16_t handle, std::int16_t one, eta_array& data) = 0;
  virtual std::int16_t ETASpec_Close(std::int16_t handle) = 0;
};

extern const std::array<const char*, 11> eta_specdrv_function_names;

// By the program-wide library choice: the simulation, or the installed
// "specdrv" (null when it is not there or lacks an entry point).
std::unique_ptr<eta_specdrv_library> load_specdrv_library();

class simulated_specdrv_library : public eta_specdrv_library {
 public:
  std::int16_t ETASpec_ScanDevices(std::int32_t port) override;
  std::int16_t ETASpec_GetNumDevices() override;
  std::int16_t ETASpec_InitParams2(std::int32_t port, const char16_t* serial_number) override;
  std::int16_t ETASpec_LoadParametersEEPROM(std::int16_t handle) override;
  std::int16_t ETASpec_GetNumberOfPixel(std::int16_t handle, std::int32_t& pixels) override;
  std::int16_t ETASpec_GetWavelengths(std::int16_t handle, eta_array& wavelengths) override;
  std::int16_t ETASpec_SetIntegrationTime(std::int16_t handle, double ms) override;
  std::int16_t ETASpec_SetAveraging(std::int16_t handle, std::int32_t scans) override;
  std::int16_t ETASpec_Measurement(std::int16_t handle, std::int16_t one) override;
  std::int16_t ETASpec_GetSpectrum(std::int16_t handle, std::int16_t one, eta_array& data) override;
  std::int16_t ETASpec_Close(std::int16_t handle) override;

  // The spectrometer of a serial number (1024 pixels, 380 .. 1020 nm).
  static struct simulated_detector& detector(const std::string& serial_number);
  struct record {
    std::vector<std::string> calls;
    std::set<std::string> serial_numbers{"000000"};  // the spectrometers on the bus
    std::int32_t scanned_port = 0;
    std::map<std::int16_t, std::string> open;  // handle -> serial number
    std::int16_t next_handle = 1;
    double integration_time = 0.0;
    std::int32_t averaging = 0;
    std::int32_t measurements = 0;
    std::set<std::int32_t> failing_measurements;  // fail ETASpec_Measurement
    std::set<std::int32_t> failing_spectra;       // fail ETASpec_GetSpectrum
    std::int16_t failure_code = 3;
    std::int16_t eeprom_result = 0;
    std::int32_t reported_pixels = 0;  // > 0: the pixel count the library reports instead
  };
  static record& log();
  static void reset();

 private:
  std::vector<double> last_;
};
