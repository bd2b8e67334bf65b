#pragma once
// The tec5 spectrometer library SDPROC32: one process-wide set of entry
// points shared by every tec5 window and controller, filled by
// load_tec5_library. The installed library is looked up by the exported
// names "SDPROC32_" + function name (71 names); the simulated library gives
// each tec5 channel c a simulated detector "tec5 channel c" whose pixels lie
// equidistant between the channel's wavelength limits.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The exported functions, in the order they are looked up.
extern const std::array<const char*, 71> tec5_function_names;

// The calls of the library this program makes. Results as the vendor gives
// them: 0 is success.
class tec5_library {
 public:
  virtual ~tec5_library() = default;
  virtual std::int32_t Initialize_OE(std::int32_t mode, std::int32_t one) = 0;
  virtual std::int32_t InitializeEx_OE(const std::string& ini_file, std::int32_t one) = 0;
  virtual void Deinitialize_OE() = 0;
  virtual std::int32_t Call_Options_SetupEx(std::int32_t& flag) = 0;
  virtual std::int32_t Call_Meas_SetupEx(std::int32_t two, std::int32_t& flag) = 0;
  // 0 ok, 2 warning, -1 error.
  virtual std::int32_t Take_Spectra(std::int32_t zero) = 0;
  virtual std::int32_t Set_Inttime(std::int32_t channel, double ms) = 0;
  virtual std::int32_t Get_Inttime(std::int32_t channel, double& ms) = 0;
  virtual std::int32_t Set_AverageNumber(std::int32_t channel, std::int32_t number) = 0;
  virtual std::int32_t Get_AverageNumber(std::int32_t channel, std::int32_t& number) = 0;
  virtual std::int32_t Channel_GetWavelengthArea(std::int32_t channel, double& minimum, double& maximum) = 0;
  virtual std::int32_t Channel_GetDataAmount(std::int32_t channel, std::int32_t& points) = 0;
  // Fills at most `count` wavelengths and values of the last spectra taken.
  virtual std::int32_t Channel_GetSpectra(std::int32_t channel, std::int32_t one, double* wavelengths, double* values,
                                          std::int32_t& count) = 0;
};

// Loads the library by the program-wide choice (vendor_library.h). On
// failure shows "Loading of tec5 DLL failed! No measurement with tec5
// hardware possible ..." with the error code 0 and answers false.
bool load_tec5_library();
// The loaded entry points; null before a successful load.
tec5_library* tec5_entry_points();
// Forgets the loaded library (tests).
void unload_tec5_library();

// The initialisation mode and ini files: the program settings' "Tec5
// initialization mode" and "Tec5 ini file", and the configuration's own ini
// file as its owner supplies it.
std::int32_t tec5_default_initialize_mode();
std::string tec5_default_ini_file();
std::function<std::string()>& tec5_specific_ini_file_source();
// Runs the initialisation call of the mode; false when no call was made
// (mode outside 0 .. 3), else result holds the library's answer.
bool tec5_initialize_by_mode(tec5_library& library, std::int32_t& result);

// The simulated library: channels 1 .. 3, each a simulated detector; a
// channel's detector that is not present makes Take_Spectra answer -1 and
// initialisation fail. Integration time and averaging per channel.
class simulated_tec5_library : public tec5_library {
 public:
  std::int32_t Initialize_OE(std::int32_t mode, std::int32_t one) override;
  std::int32_t InitializeEx_OE(const std::string& ini_file, std::int32_t one) override;
  void Deinitialize_OE() override { initialized = false; }
  std::int32_t Call_Options_SetupEx(std::int32_t& flag) override;
  std::int32_t Call_Meas_SetupEx(std::int32_t two, std::int32_t& flag) override;
  std::int32_t Take_Spectra(std::int32_t zero) override;
  std::int32_t Set_Inttime(std::int32_t channel, double ms) override;
  std::int32_t Get_Inttime(std::int32_t channel, double& ms) override;
  std::int32_t Set_AverageNumber(std::int32_t channel, std::int32_t number) override;
  std::int32_t Get_AverageNumber(std::int32_t channel, std::int32_t& number) override;
  std::int32_t Channel_GetWavelengthArea(std::int32_t channel, double& minimum, double& maximum) override;
  std::int32_t Channel_GetDataAmount(std::int32_t channel, std::int32_t& points) override;
  std::int32_t Channel_GetSpectra(std::int32_t channel, std::int32_t one, double* wavelengths, double* values,
                                  std::int32_t& count) override;

  bool initialized = false;
  std::int32_t last_initialize_mode = -1;
  std::string last_ini_file;
  std::int32_t take_spectra_calls = 0;
  // Answer of Take_Spectra when every channel is present (2: a warning).
  std::int32_t take_spectra_answer = 0;
  std::array<double, 4> integration_time_ms{10.0, 10.0, 10.0, 10.0};
  std::array<std::int32_t, 4> average_number{1, 1, 1, 1};
  std::array<std::vector<double>, 4> last_spectra;
  // Every Set_Inttime call (channel, ms) in order.
  std::vector<std::pair<std::int32_t, double>> inttime_calls;

  static std::string instrument_name(std::int32_t channel) { return "tec5 channel " + std::to_string(channel); }
  static struct simulated_detector& detector(std::int32_t channel);
};

// The process-wide simulated library when the simulation is in use, else null.
simulated_tec5_library* simulated_tec5();
