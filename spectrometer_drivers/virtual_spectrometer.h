#pragma once
// The virtual spectrometer: synthesises dark, reference and raw sample
// counts from four formulas of X (the wavelength in nm) and a random C1
// drawn per spectrum from a normal distribution (mean, sigma), and
// normalises them like a real measurement. Per point with w the wavenumber:
//   dark(w) = Fd(X, Cd)
//   ref(w)  = Fs(X, Cs) Fdet(X, Cdet) Fa(X, Ca) Corr(w) + Fd(X, Cd)
//   raw(w)  = Fs Fdet Fa S(w) + Fd          (fresh draws of all four C1)
//   result  = (raw - D(w)) Corr(w) / (ref - D(w)),  0 where |ref - D| < 1e-10
// with S the true sample spectrum and Corr the correction spectrum.
//
// Stored after the window base: the four formulas (dark, light source,
// detector, alignment) as stream strings, eight Singles (the four means,
// then the four sigmas), then the sample spectrum.

#include <memory>
#include <string>

#include "acquisition/acquisition_device.h"
#include "acquisition/spectrometer_window_base.h"

class Tvirtual_r_t : public Tmain {
 public:
  Tvirtual_r_t();
  ~Tvirtual_r_t() override;

  std::string dark_formula = "C1", light_source_formula = "C1", detector_formula = "C1", alignment_formula = "C1";
  float dark_parameter = 50.0f, light_source_parameter = 2000.0f, detector_parameter = 1.0f, alignment_parameter = 1.0f;
  float dark_parameter_sigma = 5.0f, light_source_parameter_sigma = 5.0f, detector_parameter_sigma = 0.01f,
        alignment_parameter_sigma = 0.01f;
  std::unique_ptr<Tgeneric_y_field> sample_spectrum;

  void record_data() override;
  // The parameter dialog as texts (formulas, means, sigmas in the order
  // dark, light source, detector, alignment); takes every valid entry and
  // answers the messages of the invalid ones (empty when all were taken).
  std::vector<std::string> apply_parameter_texts(const std::array<std::string, 12>& texts);
  std::array<std::string, 12> parameter_texts() const;
  void edit_parameters() override;
  // The range of the window became the detector range.
  void Range1Click();

  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;
};

// "Virtual array spectrometer": a device that measures with a virtual
// spectrometer window.
class virtual_array_spectrometer : public generic_spectrometer {
 public:
  explicit virtual_array_spectrometer(void* parent_window = nullptr);
  ~virtual_array_spectrometer() override;
  std::unique_ptr<Tvirtual_r_t> the_virtual_spectrometer;

  vexor_object* get_subobject() override { return the_virtual_spectrometer.get(); }
  void edit() override;
  bool accept_value(int column, const std::string& text) override;
  std::string name_of_spectrum(int channel) override { return channel == 1 ? "Reflectance" : std::string(); }
  void acquire() override { the_virtual_spectrometer->ReflectanceClick(); }
  void save_spectrum() override { the_virtual_spectrometer->Export1Click(); }
  void export_spectrum(float& x_min, float& x_max, std::int32_t& no_points, spec_unit_type& unit,
                       std::vector<float>& data, int channel) override;
  float get_value(float wavenumber) override { return the_virtual_spectrometer->interpol(wavenumber); }
  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;
};

// "Get simulated spectrum": a virtual array spectrometer whose sample is the
// spectrum simulation it is assigned to.
class get_simulated_spectrum : public virtual_array_spectrometer {
 public:
  explicit get_simulated_spectrum(void* parent_window = nullptr);
  bool hands_over_simulated_spectrum() const override { return true; }
  void take_simulated_spectrum(float x_min, float x_max, spec_unit_type unit,
                               const std::vector<float>& values) override;
};

void register_virtual_device_types();
// Registers the device types of the spectrometer drivers.
void register_driver_device_types();
