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

class Tsusceptibility_controller;
class Tgradient_definition;

inline constexpr long double gate_collector_3d = 1.655L;          // above
inline constexpr long double gate_collector_control_chars = 3.34L;  // above
inline constexpr long double gate_collector_workbook = 3.83L;     // above
inline constexpr long double gate_collected_names = 2.13L;        // from
inline constexpr long double gate_collector_list_caption = 3.19L;  // from
inline constexpr long double gate_distribution_auto_update = 1.9L;  // above

// One collected spectrum of a collector.
struct collected_spectrum {
  std::string name, filename;
  spec_unit_type spectral_unit = spec_unit_type::nanometer;
  float min = 300.0f, max = 2500.0f;
  std::vector<float> y_data;
  std::int16_t color = 1, line_type = 1;
  float parameter = 0.0f;
  bool active = true;
  void load(object_stream& s);
  void store(object_stream& s) const;
};

// The spectra collector's stored part.
class collector_record {
 public:
  explicit collector_record(const std::string& caption);
  ~collector_record();
  std::unique_ptr<Ty_field> field;  // the formula field part
  std::string list_type_name = "Collector list";
  std::string list_caption = "List of spectra";
  std::int16_t left = 0, top = 0, width = 400, height = 300;
  bool list_visible = false, direct_plot_on_paint = false;
  std::array<std::int32_t, 8> list_widths{20, 51, 46, 56, 48, 120, 190, 166};
  std::vector<collected_spectrum> spectra;
  std::array<std::uint8_t, 75> legend{};
  float abstand = 5.0f;
  std::array<float, 3> beobachter{3.5355339f, -3.5355339f, 2.0f};
  std::int32_t phi_i = -45;
  std::unique_ptr<axis_object> p_axis;
  std::int32_t f_mode_bu = 1;
  bool use_control_chars = false;
  std::array<bool, 4> options{};
  std::string worksheet, cell_origin, cell_origin_parameters;
  void load(object_stream& s);
  void store(object_stream& s);
};

// A depth distribution's stored form (the local absorption and the PL
// absorption profile owned by these spectra).
class depth_distribution_record {
 public:
  explicit depth_distribution_record(const std::string& caption);
  collector_record collector;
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
