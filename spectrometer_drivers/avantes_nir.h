#pragma once
// "Avantes NIR": a near-infrared spectrometer run by its own instrument
// program, reached through an instrument object with the members Scan,
// status (0 when the measurement is finished), getarrays (number of points,
// wavelengths in nm and values) and CDefaults (the settings file name).
// A measurement calls Scan and asks status every 200 ms for at most 8 s.
// The device range is the instrument's (first and last wavelength, number
// of points) at the last initialisation; a spectrum of another point count
// or range is not taken.
//
// Stored after the window base: the settings file name as a stream string.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "spectrometer_drivers/driver_adapters.h"

class nir_instrument {
 public:
  virtual ~nir_instrument() = default;
  virtual void Scan() = 0;
  virtual std::int32_t status() = 0;
  virtual std::int32_t getarrays(std::vector<double>& wl, std::vector<double>& amp) = 0;
  virtual void CDefaults(std::string& s) = 0;
};

// The instrument object of the program-wide library choice: the simulated
// instrument, or none (no instrument program on this system).
std::unique_ptr<nir_instrument> create_nir_instrument();

// The simulated instrument: a simulated detector "avantes nir" (900 .. 1700
// nm, 256 points); a scan is finished after `scan_polls` status queries
// (never with a negative number).
class simulated_nir_instrument : public nir_instrument {
 public:
  void Scan() override;
  std::int32_t status() override;
  std::int32_t getarrays(std::vector<double>& wl, std::vector<double>& amp) override;
  void CDefaults(std::string& s) override { s = settings_file; }

  static std::int32_t& scan_polls();         // 1 at start
  static std::int32_t& scans_started();      // counts Scan calls of all instruments
  static std::function<void(std::vector<double>&, std::vector<double>&)>& alter();  // changes what getarrays gives
  std::string settings_file = "/etc/avantes/nir_default.stp";

 private:
  std::int32_t polls_left_ = 0;
  std::vector<double> last_;
};

class Tavantes_nir_main : public Tmain {
 public:
  explicit Tavantes_nir_main(std::string caption = "Avantes NIR spectrometer");
  std::unique_ptr<nir_instrument> the_spectrometer;
  std::string the_config_file;
  std::string import_file_name = "*.stp";

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void edit_parameters() override { Initialize_spectrometer(); }
  void raw_spectrum() override;
  bool Initialize_spectrometer();
  void SpeedButton2Click();

 private:
  // Scan, then status every 200 ms; false after 8 s without 0.
  bool wait_for_instrument();
};

class avantes_nir : public window_adapter<Tavantes_nir_main> {
 public:
  explicit avantes_nir(void* parent_window = nullptr);

 protected:
  void after_loading() override { the_window->Initialize_spectrometer(); }
};

void register_avantes_nir_device_type();
