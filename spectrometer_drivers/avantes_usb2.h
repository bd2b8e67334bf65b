#pragma once
// The "Avantes USB2" device: one AvaSpec spectrometer (the first of the
// form's list) through the AvaSpec multichannel form, and the placeholder
// "Avantes Ethernet".
//
// A scan of N pixels (wavelengths W ascending, counts Y) becomes the raw
// spectrum on an equidistant grid from W[0] to W[N-1] whose step is the
// smallest pixel step d: M = trunc((W[N-1] - W[0]) / d) + 1 points (at most
// 10000), raw[0] = Y[0], and for x_i = W[0] + i (W[N-1] - W[0]) / (M - 1)
// the linear interpolation between the pixels around x_i (Y[N-1] at the
// end). Then by the measurement type (S raw, D dark, B background raised to
// 0.01, C correction, f dark factor):
//   reflectance (S - f D) / B C, transmittance (S - f D) / B,
//   emission S - f D, dark S, background S - f D.
// Sphere ratios of the adapter with buffer rows B1 .. B4:
//   transmittance B2 B3 / B1 / B4, reflectance C(x) B2 B3 / B1 / B4.
//
// Stored after the window base: integration time int32 (from generation
// 3.68), averaging int32 (3.68), smoothing pixels int32 (4.05; older files
// set 10).

#include <memory>
#include <string>

#include "spectrometer_drivers/avaspec_multichannel.h"
#include "spectrometer_drivers/driver_adapters.h"

inline constexpr long double gate_avantes_usb2_settings = 3.68L;
inline constexpr long double gate_avantes_usb2_smoothing = 4.05L;

class Tavantes_main_usb2 : public Tmain {
 public:
  explicit Tavantes_main_usb2(std::string caption = "Avantes USB2 spectrometer");
  ~Tavantes_main_usb2() override;

  std::int32_t integration_time = 50, no_averages = 10, no_smoothing_pixels = 10;
  std::int32_t spectrometer_index = 0;
  std::unique_ptr<Tavantes_avaspec_multichannel_form> my_avantes;
  std::int32_t average_pixel_range_min = 1000, average_pixel_range_max = 1200;

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void edit_parameters() override { my_avantes->show(); }
  void record_data() override;
  void raw_spectrum() override;
  virtual bool Initialize_spectrometer(bool ask);

  // Buttons and menu items (each measurement button sets the form's
  // operation mode 0 and one scan).
  void ReflectanceClick();
  void TransmittanceClick();
  void EmissionClick();
  void DarkSpectrumClick();
  void BackgroundClick();
  void Learn_buttonClick();
  void scan_buttonClick();
  void scanfornextsample1Click();
  void Initialize1Click() { Initialize_spectrometer(false); }
  void Parameters1Click() {
    Tmain::edit_parameters();
    my_avantes->show();
  }

  bool find_next_sample();
  std::string status_text();
  float avantes_average();
  void set_dialog_editor_text();
  void get_dialog_editor_text();
  void take_avantes_data();
  void initialize_fields();

 private:
  void prepare_click();
  bool found_devices();
  void take_gap_as_background();
  void take_pane_as_sample();
};

class avantes_usb2 : public window_adapter<Tavantes_main_usb2> {
 public:
  explicit avantes_usb2(void* parent_window = nullptr);
  Tavantes_main_usb2* the_avantes_spectrometer() { return the_window.get(); }

  void acquire() override;
  void acquire_emission() override;
  void acquire_spectrum_buffer(int row) override;
  void compute_integrating_sphere_transmittance() override;
  void compute_integrating_sphere_reflectance() override;
  void dark_spectrum() override;
  void reference_spectrum() override;
  float count_maximum() override;
  float count_minimum() override;
  float count_average() override;
  bool object_command(const std::string& object_name, const std::string& command) override;
  bool evaluate_request(const std::string& request, float& value) override;
  void debug_info() override;
  void adjust_data_acquisition_parameters(int channel, int wanted_maximum, int total_time) override;
  std::string status() override { return the_window ? the_window->status_text() : "---"; }
  void store_position_dependent_reference(int channel, float x, float y, float z) override;
  void load_position_dependent_reference(int channel, float x, float y, float z) override;
  float avantes_average() { return the_window->avantes_average(); }
};

// The placeholder type: no window, every operation the base device's.
class avantes_ethernet : public generic_spectrometer {
 public:
  explicit avantes_ethernet(void* parent_window = nullptr);
};

void register_avantes_usb2_device_types();
