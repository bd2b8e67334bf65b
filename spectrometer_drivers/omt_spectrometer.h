#pragma once
// The OMT array spectrometer through the eight functions of the OMT library:
// pixel count and pixel wavelengths at initialisation, then per spectrum an
// acquisition polled until its status reads 17 (at most 6000 ms), the
// counts resampled onto N equidistant wavelengths by linear interpolation
// at the fractional pixel positions (as the Ocean window does). The window
// stores nothing beyond the window base.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "spectrometer_drivers/driver_adapters.h"

// The OMT functions; 0 is success, else an error number.
class omt_library {
 public:
  virtual ~omt_library() = default;
  virtual std::int32_t osp_SetIntTime(std::uint32_t device, std::uint32_t ms) = 0;
  virtual std::int32_t osp_SetAverage(std::uint32_t device, std::uint32_t spectra) = 0;
  virtual std::int32_t osp_GetPixels(std::uint32_t device, std::int32_t& pixels) = 0;
  virtual std::int32_t osp_GetWlArray(std::uint32_t device, std::vector<double>& wavelengths) = 0;
  virtual std::int32_t osp_Acquire(std::uint32_t device, std::int32_t one) = 0;
  virtual std::int32_t osp_GetStatus(std::uint32_t device, std::int32_t& status) = 0;
  virtual std::int32_t osp_GetAcquisition(std::uint32_t device, std::vector<double>& counts) = 0;
  virtual std::int32_t osp_GetIntTime(std::uint32_t device, double& ms) = 0;
};

// The library by the program-wide choice: the installed "osp" (its eight
// functions by name) or the simulated instrument "omt"; none without either.
std::unique_ptr<omt_library> load_omt_library();

class Tomt_main : public Tmain {
 public:
  Tomt_main();

  std::string spectrometer_info = "Spectrometer status";
  std::string device_name;
  std::uint32_t device = 0, integration_time = 100, averaging = 1;
  bool hardware_check = false;
  std::vector<double> wavelengths, spectral_data;
  std::vector<float> wl_array;
  std::unique_ptr<omt_library> library;
  // The longest wait for a finished acquisition.
  std::uint32_t osp_timeout_period = 6000;

  virtual bool hardware_initialization();
  void raw_spectrum() override;
  void record_data() override;
  // The parameter dialog's entries (device, integration time, averaging):
  // valid integers are taken whether it ended with OK or Cancel.
  void apply_parameter_texts(const std::string& integration_time_text, const std::string& averaging_text);
  // The parameter dialog Tomt_parameters (device, integration time,
  // averaging), installed by the windows library: the three fields as the
  // person left them, OK or Cancel alike. Without it the settings stay.
  struct parameter_texts {
    std::string device, integration_time, averaging;
  };
  using parameter_dialog_handler = std::function<parameter_texts(const parameter_texts&)>;
  static parameter_dialog_handler& parameter_dialog();
  // The window's parameter button and menu: the dialog, then a new
  // initialisation.
  void SpeedButton2Click();
  void edit_parameters() override { SpeedButton2Click(); }
};

class omt_USB_single : public window_adapter<Tomt_main> {
 public:
  explicit omt_USB_single(void* parent_window = nullptr);
  Tomt_main* the_omt_spectrometer() { return the_window.get(); }
};

void register_omt_device_type();
