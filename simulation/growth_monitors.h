#pragma once
// Optical growth and etching monitors: the reflectance of a stack at one
// angle, polarisation and spectral position while its layers grow from the
// substrate up ("Optical growth monitor" over the deposited thickness in
// micrometres, "Opt. growth mon. (time)" over the deposition time in
// seconds) or are etched from the top down ("TIRK etching monitor"). One
// curve per spectral position; the collector's grid is the thickness or time
// axis. Deposition and etch rates (nm/s) live in the workbook sheets
// "Deposition rates" and "Etch rates" (column 1 material, column 2 rate).
//
// Stream: the electric field distribution's record, then above 3.59 the
// dark and background spectra (non-visual spectrum records), f32
// dark_signal_noise, f32 dark_signal_drift, f32 intensity_drift_factor,
// i32 computed_quantity.

#include <memory>
#include <random>

#include "layers/computational_layer.h"
#include "simulation/electric_field.h"

class nv_generic_y_field;

inline constexpr long double gate_monitor_signals = 3.59L;  // above

class TOpgromon : public TElectric_field_distribution {
 public:
  explicit TOpgromon(std::string name = "Dummy name");
  ~TOpgromon() override;

  std::unique_ptr<nv_generic_y_field> spectrometer_dark_signal;
  std::unique_ptr<nv_generic_y_field> spectrometer_background_signal;
  float dark_signal_noise = 0.0f;
  float dark_signal_drift = 0.0f;
  float intensity_drift_factor = 0.0f;
  std::int32_t computed_quantity = 0;
  static const char* const quantity_items[9];

  // The uniform generator of the noise (seeded by tests for repeatable runs).
  std::mt19937 random_generator{std::random_device{}()};

  void recalc() override;
  // "Noise amplitude dark signal": asks until a number of at least 0 comes.
  void Noiseamplitudedarksignal1Click();

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;

 protected:
  // Working copy of the stack in computational order (0 exit medium,
  // 1 .. n the layers in deposition order, n + 1 incidence medium) and the
  // material names of the layers.
  std::vector<layers::computational_layer> work_;
  std::vector<std::string> names_;
  std::vector<simple_layer*> sources_;
  layers::optics_workspace ws_;
  bool build_working_copy(bool new_preparation);
  float reflectance(float nu);
  // Starts the collection of the curves (the list cleared, the controls
  // taken, the values zeroed); the step of the grid.
  double start_curves();
  // The k-th spectral position into the report and the stack's dielectric
  // functions at it into the working copy; its wavenumber.
  float prepare_spectral_point(int k, float x_k);
  // One uniform number in [-1, 1).
  float u();
  void set_titles();
};

class TOpgromon_time : public TOpgromon {
 public:
  explicit TOpgromon_time(std::string name = "Dummy name");
  // Rate of a material in micrometres per second (from the workbook sheet,
  // asked once and written there; 1 nm/s without a workbook).
  virtual float rate(const std::string& material);
  void recalc() override;
  void plot_interfaces() override;
  // "Rates": shows the rate sheet.
  virtual void Rates1Click();

 protected:
  virtual const char* rate_sheet() const { return "Deposition rates"; }
  virtual const char* rate_caption() const { return "Deposition rate"; }
  virtual const char* rate_prompt() const { return "Set the deposition rate for "; }
  // Layers in the order their boundaries are drawn.
  virtual bool etching() const { return false; }
};

class Ttirk : public TOpgromon_time {
 public:
  explicit Ttirk(std::string name = "Dummy name");
  void recalc() override;

 protected:
  const char* rate_sheet() const override { return "Etch rates"; }
  const char* rate_caption() const override { return "Etch rate"; }
  const char* rate_prompt() const override { return "Set the etch rate for "; }
  bool etching() const override { return true; }
};
