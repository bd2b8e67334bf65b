#pragma once
// "Avantes USB2 Vis/NIR comb.": two AS5216 spectrometers joined into one
// spectrum on the window's own equidistant grid. The channel whose first
// wavelength is the smaller one is the Vis channel (channel 0 on a tie).
// Output point x_i = min + i (max - min) / (N - 1) takes the Vis channel up
// to the transition wavelength (1050 nm at creation) and the NIR channel
// above it; within a channel: its first count at or below its first
// wavelength, else the linear interpolation between the pixels around x_i
// (beyond the last pixel the line through the last two).
//
// Stored after the window base from generation 3.38 on: transition Single,
// Vis integration time Single, Vis averaging int32, NIR integration time
// Single, NIR averaging int32, scans int32.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "spectrometer_drivers/avsmain_qx_usb2_multi.h"
#include "spectrometer_drivers/driver_adapters.h"

inline constexpr long double gate_vis_nir_settings = 3.38L;

class Tavantes_main_usb2_vis_nir : public Tmain {
 public:
  explicit Tavantes_main_usb2_vis_nir(std::string caption = "Avantes Vis/NIR");
  ~Tavantes_main_usb2_vis_nir() override;

  float threshold_wavelength = 1050.0f;
  float it_vis = 1.0f, it_nir = 20.0f;
  std::int32_t avg_vis = 1, avg_nir = 1, scans = 1;
  std::unique_ptr<Tavsmain_qx_5216_multi> the_parameters;

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void record_data() override;
  void raw_spectrum() override;
  // The dialog "Avantes Vis/Nir parameters" (the windows library installs
  // it): output grid, both spectrometers' integration time and averaging,
  // scans, transition and the time-out check. After OK the window, raw,
  // background and dark spectra take the grid and the settings go to the form.
  void edit_parameters() override;
  struct parameter_values {
    float wl_min = 0.0f, wl_max = 0.0f;
    std::int32_t np = 0;
    float it_vis = 0.0f;
    std::int32_t avg_vis = 1;
    float it_nir = 0.0f;
    std::int32_t avg_nir = 1, scans = 1;
    float transition_wl = 0.0f;
    std::int32_t time_out_ms = 100, time_out_repetitions = 50;
  };
  using parameter_dialog_handler = std::function<std::optional<parameter_values>(const parameter_values&)>;
  static parameter_dialog_handler& parameter_dialog();
  parameter_values parameter_dialog_values() const;
  void apply_parameter_values(const parameter_values& values);
  virtual bool Initialize_spectrometer();
  virtual void take_avantes_data();
  virtual void send_acq_parameters();
  void Parameters1Click() { the_parameters->show(); }
};

class avantes_usb2_vis_nir : public window_adapter<Tavantes_main_usb2_vis_nir> {
 public:
  explicit avantes_usb2_vis_nir(void* parent_window = nullptr);
  Tavantes_main_usb2_vis_nir* the_avantes_spectrometers() { return the_window.get(); }

 protected:
  void after_loading() override { the_window->Initialize_spectrometer(); }
};

void register_avantes_vis_nir_device_type();
