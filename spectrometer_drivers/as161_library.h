#pragma once
// The as161 spectrometer library of the "Avantes Vis" device: a master
// channel and up to seven slave channels with per-channel gain, offset,
// pixel window and wavelength polynomial (intercept and four coefficients),
// kept in the instrument's EEPROM. Results are 32-bit, 0 = success, except
// AVS_Init: 0 or more when a spectrometer was found (0 on USB, n on serial
// port n). After AVS_Measure the library posts message 1025 to the given
// window with wParam 0 when the data are ready, else an error number.
// Every setting call takes the write-access key (as161_write_access_key()).
//
// The installed library ("as161") is looked up by the exported names; its
// scan notification cannot reach a window of this program, so AVS_Measure
// of the installed binding answers -1. The simulated library is one
// spectrometer with `channels` channels; channel c is the simulated
// detector "as161 <c>" (lambda(p) = a0 + a1 p + a2 p^2, 1024 pixels) and
// its EEPROM holds gain, offset, pixel window and polynomial per channel.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "spectrometer_drivers/window_messages.h"

inline constexpr std::uint32_t as161_data_message = wm_user + 1;  // 1025
inline constexpr int as161_max_channels = 8;
// The write-access key of the instrument's settings (15 characters). The key
// is a setting: the secret "as161 write-access key" of the per-user secret
// store replaces this default, which the simulated library accepts.
inline constexpr char16_t as161_default_write_access_key[] = u"AvsWriteAccess!";
inline constexpr char as161_write_access_secret[] = "as161 write-access key";
std::u16string as161_write_access_key();

class as161_library {
 public:
  virtual ~as161_library() = default;
  virtual std::int32_t AVS_Init(std::int16_t port) = 0;
  virtual std::int32_t AVS_Done() = 0;
  virtual std::int32_t AVS_GetNumPixels(std::uint32_t& pixels) = 0;
  virtual std::int32_t AVS_GetDetectorType(std::uint8_t& type, std::u16string& name) = 0;  // name: at most 20
  virtual std::int32_t AVS_GetSerialNumber(std::u16string& serial) = 0;                     // at most 10
  virtual std::int32_t AVS_GetDLLVersion(std::u16string& version) = 0;                      // at most 10
  virtual std::int32_t AVS_GetNumChannels(std::uint8_t& channels) = 0;
  virtual std::int32_t AVS_GetGain(std::uint8_t channel, float& gain) = 0;
  virtual std::int32_t AVS_GetOffset(std::uint8_t channel, float& offset) = 0;
  virtual std::int32_t AVS_SetGain(std::uint8_t channel, float gain, const char16_t* password) = 0;
  virtual std::int32_t AVS_SetOffset(std::uint8_t channel, float offset, const char16_t* password) = 0;
  virtual std::int32_t AVS_GetStartStopPixel(std::uint8_t channel, std::uint16_t& start, std::uint16_t& stop) = 0;
  // `wavelengths` has room for the pixel count.
  virtual std::int32_t AVS_GetLambda(std::uint8_t channel, double* wavelengths) = 0;
  virtual std::int32_t AVS_GetWLCoef(std::uint8_t channel, float* coefficients5) = 0;
  virtual std::int32_t AVS_SetPixelSelection(std::uint8_t channel, std::uint16_t start, std::uint16_t stop) = 0;
  virtual std::int32_t AVS_SetDigOut(std::uint8_t port, std::uint8_t value) = 0;
  virtual std::int32_t AVS_Measure(std::uint32_t integration_ms, std::uint32_t scans, message_window* window) = 0;
  // Room for stop - start + 1 values of the channel.
  virtual std::int32_t AVS_GetScopeData(std::uint8_t channel, double* counts) = 0;
  virtual std::int32_t AVS_GetSaturatedPixels(std::uint8_t channel, std::uint32_t* saturated) = 0;
  // The EEPROM settings of the configuration dialog.
  virtual std::int32_t AVS_SetNumChannels(std::uint8_t channels, const char16_t* password) = 0;
  virtual std::int32_t AVS_SetStartStopPixel(std::uint8_t channel, std::uint16_t start, std::uint16_t stop,
                                             const char16_t* password) = 0;
  virtual std::int32_t AVS_SetWLCoef(std::uint8_t channel, const float* coefficients5, const char16_t* password) = 0;
};

// By the program-wide library choice: the process's simulated library, or
// the installed "as161" (null when it is not there).
as161_library* as161_entry_points();

struct as161_channel_eeprom {
  float gain = 1.0f, offset = 0.0f;
  std::uint16_t start = 0, stop = 1023;
  std::array<float, 5> coefficients{};
};

class simulated_as161_library : public as161_library {
 public:
  simulated_as161_library();
  ~simulated_as161_library() override;

  std::int32_t AVS_Init(std::int16_t port) override;
  std::int32_t AVS_Done() override;
  std::int32_t AVS_GetNumPixels(std::uint32_t& pixels) override;
  std::int32_t AVS_GetDetectorType(std::uint8_t& type, std::u16string& name) override;
  std::int32_t AVS_GetSerialNumber(std::u16string& serial) override;
  std::int32_t AVS_GetDLLVersion(std::u16string& version) override;
  std::int32_t AVS_GetNumChannels(std::uint8_t& channels) override;
  std::int32_t AVS_GetGain(std::uint8_t channel, float& gain) override;
  std::int32_t AVS_GetOffset(std::uint8_t channel, float& offset) override;
  std::int32_t AVS_SetGain(std::uint8_t channel, float gain, const char16_t* password) override;
  std::int32_t AVS_SetOffset(std::uint8_t channel, float offset, const char16_t* password) override;
  std::int32_t AVS_GetStartStopPixel(std::uint8_t channel, std::uint16_t& start, std::uint16_t& stop) override;
  std::int32_t AVS_GetLambda(std::uint8_t channel, double* wavelengths) override;
  std::int32_t AVS_GetWLCoef(std::uint8_t channel, float* coefficients5) override;
  std::int32_t AVS_SetPixelSelection(std::uint8_t channel, std::uint16_t start, std::uint16_t stop) override;
  std::int32_t AVS_SetDigOut(std::uint8_t port, std::uint8_t value) override;
  std::int32_t AVS_Measure(std::uint32_t integration_ms, std::uint32_t scans, message_window* window) override;
  std::int32_t AVS_GetScopeData(std::uint8_t channel, double* counts) override;
  std::int32_t AVS_GetSaturatedPixels(std::uint8_t channel, std::uint32_t* saturated) override;
  std::int32_t AVS_SetNumChannels(std::uint8_t channels, const char16_t* password) override;
  std::int32_t AVS_SetStartStopPixel(std::uint8_t channel, std::uint16_t start, std::uint16_t stop,
                                     const char16_t* password) override;
  std::int32_t AVS_SetWLCoef(std::uint8_t channel, const float* coefficients5, const char16_t* password) override;

  // The instrument (tests change it before a form is made).
  std::uint32_t pixels = 1024;
  std::uint8_t channels = 2;
  std::array<as161_channel_eeprom, as161_max_channels> eeprom{};
  std::string serial_number = "0612042U1", version = "1.6.0.0", detector_name = "SONY ILX511";
  std::int32_t init_failures = 0;  // AVS_Init calls that fail before it finds the device
  std::int16_t found_on_port = 0;  // the answer of a successful AVS_Init
  bool present = true;
  // The wParam of the data-ready message (0: data ready).
  std::uint64_t data_ready_code = 0;
  bool answers = true;  // false: AVS_Measure starts but no message ever comes

  static struct simulated_detector& detector(int channel);
  // The polynomial of the detector's channel (intercept and four coefficients).
  void configure_from_detectors();

  // Calls with their arguments, for the tests: "AVS_SetGain 1 2.5" ...
  std::vector<std::string> calls;
  std::int32_t init_calls = 0;
  std::u16string last_password;
  std::uint32_t last_integration_ms = 0, last_scans = 0;
  std::array<std::uint16_t, as161_max_channels> selection_start{}, selection_stop{};
  std::array<std::uint8_t, 2> dig_out{};

 private:
  bool open_ = false;
  message_window* pending_ = nullptr;
  std::array<std::vector<double>, as161_max_channels> last_;
  int source_key_ = 0;
  void produce();
  bool password_ok(const char16_t* password);
};

// The process-wide simulated library when the simulation is in use, else null.
simulated_as161_library* simulated_as161();
void unload_as161_library();
