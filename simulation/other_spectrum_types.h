#pragma once
// Spectrum types whose records this version reads and writes but does not
// compute: layer absorption and charge carrier generation, photo- and
// electroluminescence spectra. Configurations holding them load, keep every
// stored field and store them again byte for byte; their recalculation
// leaves the values as they are and says so once on the message board. The
// pure peak fit is computed: the imaginary part of the summed peak terms.
//
// Records (after the spectrum record):
//   layer absorption, PL:  excite f32, out_angle f32, polarization_out_type u8,
//     delta_det_angle f32, sources i32, active_layer i32, the depth
//     distribution record, u8 1, the internal efficiency record
//   EL (both):  the PL record, then the emitter distribution (gradient definition)
//   pure peak fit:  the peak list (susceptibility list)
// Depth distribution record: the collector (formula field, collected spectra
// list, 75-byte legend, the 3-D block above 1.655, u8 1, above 3.34 the
// control-character flag, above 3.83 four flags and three texts), then
// polarization i32, angle f32, spec_min f32, spec_max f32, spec_points i32,
// spec_unit u8, stack position i32, above 1.9 the automatic-update flag, u8 1.
// Internal efficiency record: the spectrum field record, then the
// transition list.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "simulation/rtatr_spectrum.h"
#include "spectra/collector_main.h"

class Tsusceptibility_controller;
class Tgradient_definition;

inline constexpr long double gate_distribution_auto_update = 1.9L;  // above

// A depth distribution's stored form (the local absorption and the PL
// absorption profile owned by these spectra).
class depth_distribution_record {
 public:
  explicit depth_distribution_record(const std::string& caption);
  Tcollector_main collector;
  std::int32_t polarization = 0;
  float angle = 0.0f, spec_min = 200.0f, spec_max = 800.0f;
  std::int32_t spec_points = 10;
  spec_unit_type spec_unit = spec_unit_type::nanometer;
  Tlayer_controller* layer_stack = nullptr;  // not owned
  bool automatic_update = false;
  void load(object_stream& s, Tlayer_stack_list* stacks);
  void store(object_stream& s, Tlayer_stack_list* stacks);
};

// The internal efficiency spectrum with its transition list.
class internal_efficiency_record {
 public:
  internal_efficiency_record();
  ~internal_efficiency_record();
  std::unique_ptr<Tgeneric_y_field> field;
  std::unique_ptr<Tsusceptibility_controller> my_PL_transitions;
  void load(object_stream& s);
  void store(object_stream& s);
};

// Base of the load-only emission and absorption spectra.
class Tactive_layer_spectrum : public TSpectrum_simulation {
 public:
  Tactive_layer_spectrum(std::string name, const char* type_name, const char* distribution_caption);
  ~Tactive_layer_spectrum() override;

  float excite = 633.0f, out_angle = 45.0f, delta_det_angle = 0.0f;
  std::int32_t sources = 10, active_layer = -1;
  std::uint8_t polarization_out_type = 0;
  std::unique_ptr<depth_distribution_record> absorption;
  std::unique_ptr<internal_efficiency_record> ie;

  // Not computed in this version: the values stay, the board says so once.
  void recalc() override;
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;

 protected:
  virtual void load_tail(object_stream&) {}
  virtual void store_tail(object_stream&) {}

 private:
  bool told_ = false;
};

class Tlayer_absorption : public Tactive_layer_spectrum {
 public:
  explicit Tlayer_absorption(std::string name = "Dummy name", const char* type_name = "Layer absorption");
  bool multiply_by_ie = false;  // not stored
};

class Tcharge_carrier_generation : public Tlayer_absorption {
 public:
  explicit Tcharge_carrier_generation(std::string name = "Dummy name");
};

class TPL_Spectrum_Simulation : public Tactive_layer_spectrum {
 public:
  explicit TPL_Spectrum_Simulation(std::string name = "Dummy name",
                                   const char* type_name = "Photoluminescence spectrum");
};

class TEL_Spectrum_Simulation : public TPL_Spectrum_Simulation {
 public:
  explicit TEL_Spectrum_Simulation(std::string name = "Dummy name",
                                   const char* type_name = "Electroluminescence spectrum");
  ~TEL_Spectrum_Simulation() override;
  std::unique_ptr<Tgradient_definition> spatial_distribution;

 protected:
  void load_tail(object_stream& s) override;
  void store_tail(object_stream& s) override;
};

class TEL_Spectrum_Simulation2 : public TEL_Spectrum_Simulation {
 public:
  explicit TEL_Spectrum_Simulation2(std::string name = "Dummy name");
};

// The pure peak fit: y_i = Im(sum of the peak terms at x_i), then the
// manipulation formula; deviation as the base spectrum's (weight and
// penalty formulas), no optics.
class TPure_peak_fit : public TSpectrum_simulation {
 public:
  explicit TPure_peak_fit(std::string name = "Dummy name");
  ~TPure_peak_fit() override;
  std::unique_ptr<Tsusceptibility_controller> peaks;

  void recalc() override;
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
};
