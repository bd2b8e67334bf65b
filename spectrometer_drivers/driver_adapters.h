#pragma once
// The device adapters of the spectrometer drivers: each device of the
// device list owns one device window and forwards nearly every operation
// to it. window_adapter holds the pattern all adapters share:
//   stored block: the device part (generic_spectrometer), then the window's
//   edit: shows the window; column 1 renames device and window
//   acquire: the window's ReflectanceClick (TransmittanceClick for the
//     transmittance adapters); save, dark and reference spectrum through the
//     window's Export1Click, DarkSpectrumClick and BackgroundClick
//   export_spectrum: the window's range; channel 1 carries its values, other
//     channels an array of the same length left at zero
//   get_value: the window's value at a wavenumber; get_subobject: the window
//   imports and exports of correction, dark and background spectra go to the
//     window when the family forwards them.

#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "acquisition/acquisition_device.h"
#include "acquisition/spectrometer_window_base.h"
#include "core/text_routines.h"

// The text shown when a device's vendor library is not there: no spectrum
// is made up in its place.
std::string library_missing_text(const std::string& device_caption, const std::string& library_name);

// The largest, smallest and mean value of a window's spectrum (0 for an
// empty one): what a device answers for its counts.
inline float field_max(const Tgeneric_y_field& f) {
  return f.y_data.empty() ? 0.0f : *std::max_element(f.y_data.begin(), f.y_data.end());
}
inline float field_min(const Tgeneric_y_field& f) {
  return f.y_data.empty() ? 0.0f : *std::min_element(f.y_data.begin(), f.y_data.end());
}
inline float field_mean(const Tgeneric_y_field& f) {
  if (f.y_data.empty()) return 0.0f;
  double s = 0.0;
  for (float v : f.y_data) s += v;
  return static_cast<float>(s / static_cast<double>(f.y_data.size()));
}

template <class Window>
class window_adapter : public generic_spectrometer {
 public:
  window_adapter(const std::string& type, const std::string& initial_name, int channels,
                 std::unique_ptr<Window> window, void* parent_window)
      : generic_spectrometer(parent_window), the_window(std::move(window)) {
    type_spec = type.substr(0, 30);
    name = initial_name;
    no_spectra = channels;
    ellipsometry = false;
    the_window->object_name = name;
    if constexpr (std::is_base_of_v<Tmain, Window>) the_window->the_boss = this;
  }

  std::unique_ptr<Window> the_window;
  std::vector<std::string> channel_names;
  bool acquires_transmittance = false;
  bool forwards_helper_spectra = false;

  Window& window() { return *the_window; }

  void edit() override { the_window->show(); }
  bool accept_value(int column, const std::string& text) override { return accept_name(*the_window, column, text); }
  std::string name_of_spectrum(int channel) override {
    if (channel < 1 || channel > static_cast<int>(channel_names.size())) return {};
    return channel_names[static_cast<std::size_t>(channel - 1)];
  }
  void acquire() override {
    if constexpr (std::is_base_of_v<Tmain, Window>) {
      if (acquires_transmittance)
        the_window->TransmittanceClick();
      else
        the_window->ReflectanceClick();
    }
  }
  void save_spectrum() override {
    if constexpr (std::is_base_of_v<Tmain, Window>) the_window->Export1Click();
  }
  void dark_spectrum() override {
    if constexpr (std::is_base_of_v<Tmain, Window>) the_window->DarkSpectrumClick();
  }
  void reference_spectrum() override {
    if constexpr (std::is_base_of_v<Tmain, Window>) the_window->BackgroundClick();
  }
  void export_spectrum(float& x_min, float& x_max, std::int32_t& no_points, spec_unit_type& unit,
                       std::vector<float>& data, int channel) override {
    export_field(*the_window, x_min, x_max, no_points, unit, data, channel == 1);
  }
  float get_value(float wavenumber) override { return the_window->interpol(wavenumber); }
  vexor_object* get_subobject() override { return the_window.get(); }

  void import_correction_spectrum(const std::string& f, int format, int index, float factor) override {
    if constexpr (std::is_base_of_v<Tmain, Window>)
      if (forwards_helper_spectra) the_window->import_correction_spectrum(f, format, index, factor);
  }
  void import_dark_spectrum(const std::string& f, int format, int index, float factor) override {
    if constexpr (std::is_base_of_v<Tmain, Window>)
      if (forwards_helper_spectra) the_window->import_dark_spectrum(f, format, index, factor);
  }
  void import_background_spectrum(const std::string& f, int format, int index, float factor) override {
    if constexpr (std::is_base_of_v<Tmain, Window>)
      if (forwards_helper_spectra) the_window->import_background_spectrum(f, format, index, factor);
  }
  void export_correction_spectrum(const std::string& f, int format) override {
    if constexpr (std::is_base_of_v<Tmain, Window>)
      if (forwards_helper_spectra) the_window->export_correction_spectrum(f, format);
  }
  void export_dark_spectrum(const std::string& f, int format) override {
    if constexpr (std::is_base_of_v<Tmain, Window>)
      if (forwards_helper_spectra) the_window->export_dark_spectrum(f, format);
  }
  void export_background_spectrum(const std::string& f, int format) override {
    if constexpr (std::is_base_of_v<Tmain, Window>)
      if (forwards_helper_spectra) the_window->export_background_spectrum(f, format);
  }

  void store_config(object_stream& s) override {
    generic_spectrometer::store_config(s);
    the_window->store_config(s);
  }
  void load_config(object_stream& s) override {
    generic_spectrometer::load_config(s);
    the_window->load_config(s);
    the_window->object_name = name;
    after_loading();
  }

 protected:
  // What a family does once its window was read (Ocean: initialisation).
  virtual void after_loading() {}
};

// Registers every device type of the spectrometer drivers.
void register_driver_device_types();
