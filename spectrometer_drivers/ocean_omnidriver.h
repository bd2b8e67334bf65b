#pragma once
// Ocean Optics spectrometers through the OmniDriver library: a list of the
// serial numbers found on USB, extended by the network addresses of
// "OceanOptics_network_IP_numbers.txt" in the program folder; the selected
// entry's list position is the index the library is called with. The counts
// of each scan are resampled like those of the Ocean window (without pixel
// smoothing and without replacing pixel 0). Settings are stored as the
// Ocean window stores them; the serial number selects the device again
// after loading.

#include <memory>
#include <string>
#include <vector>

#include "spectrometer_drivers/ocean_ooidrv.h"

// The OmniDriver members the window calls (spectrometer index from 0).
class omni_library {
 public:
  virtual ~omni_library() = default;
  virtual void openAllSpectrometers() = 0;
  virtual int getNumberOfSpectrometersFound() = 0;
  virtual std::string getSerialNumber(int index) = 0;
  virtual void setIntegrationTime(int index, std::int32_t microseconds) = 0;
  virtual void setScansToAverage(int index, std::int32_t scans) = 0;
  virtual std::vector<double> getWavelengths(int index) = 0;
  virtual std::vector<double> getSpectrum(int index) = 0;
};

// The wrapper by the program-wide library choice: the installed "OmniDriver"
// or the simulated spectrometers (serial numbers in simulated_omni_serials,
// instruments "omni <serial number>"); none when nothing is installed.
std::unique_ptr<omni_library> create_omni_wrapper();
std::vector<std::string>& simulated_omni_serials();

class Tocean_omni_spectrometer : public Tocean_main {
 public:
  Tocean_omni_spectrometer();

  std::vector<std::string> spectrometer_ids;
  int selected_id = -1;  // the list's selection
  int my_index = 0;
  std::unique_ptr<omni_library> wrapper;
  std::vector<double> my_wavelength, my_pixel;
  std::int32_t wavelength_lowerbound = 0, wavelength_upperbound = -1;
  static constexpr const char* omni_library_name = "OmniDriver";

  void search_spectrometers();
  void spectrometer_idsClick(int position);
  void SpeedButton2Click();
  float wavelength_at_index(int i) const;
  float pixel_at_index(int i) const;
  static bool is_network_address(const std::string& text);
  // The entries of the network address list: one per line, CR removed.
  static std::vector<std::string> network_entries(const std::string& text);

  bool Initialize_spectrometer() override;
  void raw_spectrum() override;
  void record_data() override;
  void load_config(object_stream& stream) override;
};

// "OceanOptics Omnidriver": automation acquisition off; the command
// "set integration time, <ms>" sets the time and initialises again.
class ocean_omni : public ocean_spectrometer {
 public:
  explicit ocean_omni(void* parent_window = nullptr);
  Tocean_omni_spectrometer& omni_window() { return static_cast<Tocean_omni_spectrometer&>(*the_window); }
  bool object_command(const std::string& object_name, const std::string& command) override;
};

void register_omni_device_type();
