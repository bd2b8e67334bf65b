#pragma once
// Spectra of an active layer and the pure peak fit. Layer absorption and
// charge carrier generation are computed from the local absorption they own,
// the photoluminescence spectrum from its PL absorption profile, the
// electroluminescence spectra from their emitter distribution. The pure peak
// fit is computed: the imaginary part of the summed peak terms. Every one
// then applies the manipulation formula as the base spectrum does
// (TSpectrum_simulation::apply_manipulation_formula).
//
// Records (after the spectrum record):
//   layer absorption, PL:  excite f32, out_angle f32, polarization_out_type u8,
//     delta_det_angle f32, sources i32, active_layer i32, the depth
//     distribution record, u8 1, the internal efficiency record
//   EL (both):  the PL record, then the emitter distribution (gradient definition)
//   pure peak fit:  the peak list (susceptibility list)
// Depth distribution record: that of the local absorption
// (simulation/electric_field.h).
// Internal efficiency record: the spectrum field record, then the
// transition list.

#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "simulation/pl_absorption_distribution.h"
#include "simulation/local_absorption.h"
#include "simulation/rtatr_spectrum.h"
#include "spectra/collector_main.h"

class Tsusceptibility_controller;
class susceptibility;
class Tgradient_definition;


// The internal efficiency spectrum with its transition list.
class internal_efficiency_record;

// The window's object of the internal emission spectrum ("Internal
// efficiency"): a spectrum whose values the transition list computes.
class TPL_internal_efficiency : public Tgeneric_y_field {
 public:
  explicit TPL_internal_efficiency(internal_efficiency_record& record);
  internal_efficiency_record& record;
  // In the object tree: its node with the transition list below it.
  void create_treeview_item(object_tree_node*& parent) override;
};

inline constexpr const char* no_unique_import_target_message = "Error importing data - no unique target object found.";

class internal_efficiency_record {
 public:
  internal_efficiency_record();
  ~internal_efficiency_record();
  std::unique_ptr<Tgeneric_y_field> field;
  std::unique_ptr<Tsusceptibility_controller> my_PL_transitions;
  // Caption of the efficiency window's menu entry that shows the list.
  std::string transitions_caption = "Transitions";
  // Im of the summed transition terms at every point of the field's grid;
  // an empty list leaves the values as they are.
  void recalc();
  void load(object_stream& s);
  void store(object_stream& s);
  // Exactly one term of the list is of type "Imported data".
  bool list_has_unique_import_spectrum_object() const;
  // Every "Imported data" term takes the spectrum's grid, and the value of
  // each point as both its real and its imaginary part, so that the list
  // reproduces the spectrum.
  void copy_spectrum();
  // The spectrum read from a file (format index) or from the clipboard text,
  // then copy_spectrum. Without a unique imported-data term: the message
  // above, nothing changes. False when nothing was taken.
  bool import_data_from_file(const std::string& file, int format_index);
  bool import_data_from_clipboard();
};

// Base of the load-only emission and absorption spectra.
class Tactive_layer_spectrum : public TSpectrum_simulation {
 public:
  Tactive_layer_spectrum(std::string name, const char* type_name,
                         std::unique_ptr<TAbsorption_distribution> absorption_object);
  ~Tactive_layer_spectrum() override;

  float excite = 633.0f, out_angle = 45.0f, delta_det_angle = 0.0f;
  std::int32_t sources = 10, active_layer = -1;
  std::uint8_t polarization_out_type = 0;
  // The local absorption (layer absorption) or the PL absorption profile.
  std::unique_ptr<TAbsorption_distribution> absorption;
  std::unique_ptr<internal_efficiency_record> ie;

  // Not computed in this version (emission spectra): the values stay, the
  // board says so once.
  void recalc() override;
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;

 protected:
  virtual void load_tail(object_stream&) {}
  virtual void store_tail(object_stream&) {}
  // The stack and the absorption object's stack are set, and active_layer
  // lies between the two halfspaces of the prepared layer list; otherwise
  // false, with the message "Active layer problem" for a wrong index.
  bool active_layer_fits_stack();
  // The computed points through the manipulation formula and the resolution
  // smoothing, then the deviation without the penalty shape (these spectra
  // have none).
  void finish_emission_values();

 private:
  bool told_ = false;
};

// The fraction of the incident power absorbed in the active layer (the
// stack's layer list position active_layer): the local absorption dA/dz
// (1/um) at `sources` slice centres z_k = z_near + (k + 1/2) d / N of the
// layer, summed by the midpoint rule A = (d / N) sum dA/dz(z_k); s, p or
// their mean. The charge carrier generation multiplies by the generation
// efficiency spectrum. Then the manipulation formula (X, Y, REFERENCE,
// MEASUREMENT, C1 .. C6) and the deviation (squared or weighted
// differences, no penalty shape) over no_points.
class Tlayer_absorption : public Tactive_layer_spectrum {
 public:
  explicit Tlayer_absorption(std::string name = "Dummy name", const char* type_name = "Layer absorption");
  bool multiply_by_ie = false;  // not stored
  std::int32_t sel = -1;        // the window's layer selector

  void recalc() override;
  // Every test runs and says what fails (messages), false when one failed.
  bool check();
  // Depths (um) of the active layer: slice centres z_first, z_last, the
  // boundaries z_near (exit side) and z_far, and the thickness d.
  void calc_boundaries_active_layer(float& z_first, float& z_last, float& z_near, float& z_far, float& d);
  float z_position_source(int i, float z_first, float z_last) const;
  // The local absorption takes the spectrum's stack, angle, polarisation
  // and depth points.
  void update_dependencies();
  // In the object tree: the spectrum's node with the measured data and the
  // local absorption below it.
  void create_treeview_item(object_tree_node*& parent) override;
  // Renames the owned objects too (the local absorption "<name>: Local absorption").
  void change_name(const std::string& name) override;

 private:
  // Absorbed fraction in the active layer at wavenumber x, polarisation p.
  float layer_absorptance(float x, int p, float z_first, float z_last, float d);
  // The absorbed fractions of every point of the spectrum (s, p or their
  // mean as polarization_type says) into A, the values of layer_absorptance
  // at each point, computed over the whole grid by the local absorption;
  // false where its grid path does not apply (A is then unusable). The
  // local absorption is left as layer_absorptance leaves it at the last point.
  bool layer_absorptance_grid(std::span<const float> wavenumbers, float z_first, float z_last, float d,
                              std::vector<float>& A);
};

// Its generation efficiency is the internal efficiency spectrum, whose
// transition list is the "Definition".
class Tcharge_carrier_generation : public Tlayer_absorption {
 public:
  explicit Tcharge_carrier_generation(std::string name = "Dummy name");
  // The layer absorption's nodes and the generation efficiency's.
  void create_treeview_item(object_tree_node*& parent) override;
  // Also the efficiency "<name>: Generation efficiency".
  void change_name(const std::string& name) override;
};

// Photoluminescence of the active layer (the position active_layer of the
// stack's list read from the incidence medium): the layer is cut into
// `sources` slices with a point source at each centre; slice k is weighted
// by its absorbed excitation fraction p_k = dA/dz(z_k) d / N at `excite` nm
// (angle incidence_angle, polarisation s, p or their mean); each source's
// emission is carried out into the observation halfspace (spectrum_type 0:
// incidence medium, 1: exit medium) at out_angle by the PL absorption
// profile's calc_T; y = sum_k p_k T_k times the internal emission spectrum.
// Then the manipulation formula and the deviation as the layer absorption.
class TPL_Spectrum_Simulation : public Tactive_layer_spectrum {
 public:
  explicit TPL_Spectrum_Simulation(std::string name = "Dummy name",
                                   const char* type_name = "Photoluminescence spectrum");
  TPL_Absorption_distribution& pl_absorption() { return static_cast<TPL_Absorption_distribution&>(*absorption); }

  void recalc() override { compute_photoluminescence(); }
  bool check();
  void calc_boundaries_active_layer(float& z_first, float& z_last, float& z_near, float& z_far, float& d);

  // Fit parameters: first every parameter of the internal emission
  // spectrum's transition terms ("<caption>: <parameter>"), then 1 "Angle of
  // incidence", 2 "Observation angle" (2 decimals), 3 .. 8 C1 .. C6 under
  // their names (6 decimals); beyond them "Noname", 0.
  int no_of_fit_parameters() override;
  std::string name_of_fit_parameter(int n) override;
  void get_fit_parameter(int n, int& decimals, float& value) override;
  void set_fit_parameter(int n, float value) override;
  // Handled when the object name is this spectrum's (case ignored):
  // "import measured spectrum", "import internal emission spectrum",
  // "copy internal emission spectrum to clipboard", "paste internal
  // emission spectrum from clipboard", "show internal emission spectrum",
  // "acquire"; other commands are not accepted.
  bool object_command(const std::string& the_object, const std::string& the_command) override;
  // "observation angle" gives out_angle; the rest as the base spectrum.
  bool evaluate_request(const std::string& the_argument, float& the_number) override;

 protected:
  // The computation of TPL_Spectrum_Simulation; the electroluminescence
  // spectra keep theirs not computed.
  void compute_photoluminescence();
  // The spectrum's own fit parameters after the transition terms.
  virtual int own_parameter_count() const { return 8; }
  int transition_parameter_count() const;
  // Slice weights of the excitation; false when nothing could be computed.
  bool calc_absorption(std::vector<double>& p, float& z_first, float& z_last, float& z_near, float& z_far, float& d);
};



// Electroluminescence of emitters in the active layer, spread over its depth
// by the density rho(u) of the emitter distribution (u = relative depth, 0
// at the boundary towards the incidence medium), observed at out_angle in
// the incidence medium (spectrum_type 0) or the exit medium (1), times the
// internal emission spectrum. Emitter i sits at u_i = (i + 1/2)/N.
//
// Coherent emitting layer (thickness d, q = sqrt(eps - (n_o sin out)^2),
// k = 2 pi nu): inside its coherent part the emission of emitter i towards
// the incidence side is the tangential amplitude
//   A_i = t_u (e^{ikq z_i} + r_l e^{ikq(2d - z_i)}) / (1 - r_l r_u e^{2ikqd}),
// z_i = d u_i, r_u, t_u the amplitudes of the part from the layer to its
// upper end, r_l the reflection at its lower end (towards the exit side the
// same with the roles of the two ends exchanged and z_i := d - z_i). The
// power leaving the part is E = F sum_i rho(u_i) |A_i|^2 / N with F the
// ratio of the normal power flows behind and inside (s: Re q_out /
// Re q_layer, p: Re(eps/q)_out / Re(eps/q)_layer), so that the sources'
// power is carried with energy conservation. Stretches beyond thick
// (incoherent) layers add their intensities with the layer's decay D and the
// stretches' R and T by the incoherent multiple reflections
// I = E_1 D T / (1 - D^2 R_u R_d) (+ the other direction's share). A thick
// emitting layer is handled with intensities throughout:
//   I = (1/N) sum_i T rho(u_i) (D(z_i) + R D(2d - z_i)) / (1 - D(2d) R_u R_d).
// Mixed output polarisation averages s and p.
class TEL_Spectrum_Simulation : public TPL_Spectrum_Simulation {
 public:
  void recalc() override { compute_electroluminescence(false); }
  explicit TEL_Spectrum_Simulation(std::string name = "Dummy name",
                                   const char* type_name = "Electroluminescence spectrum");
  ~TEL_Spectrum_Simulation() override;
  std::unique_ptr<Tgradient_definition> spatial_distribution;
  std::int32_t active_layer_in_simple_layer_list = -1;

  // Fit parameters as the photoluminescence's, plus 9 .. 14 the emitter
  // distribution's D1 .. D6 under their names (6 decimals).
  std::string name_of_fit_parameter(int n) override;
  void get_fit_parameter(int n, int& decimals, float& value) override;
  void set_fit_parameter(int n, float value) override;

 protected:
  void load_tail(object_stream& s) override;
  void store_tail(object_stream& s) override;
  // variant_2: the "EL spectrum 2" (rebuilds the list always and multiplies
  // by the transmittance correction of the observation side).
  void compute_electroluminescence(bool variant_2);
  // Intensity of one output polarisation at wavenumber x (after the
  // computational list was prepared for x); theta the internal angle.
  double el_intensity(int o, float x, double theta, bool front, int part, int part_case, int space);
  int own_parameter_count() const override { return 14; }
};

class TEL_Spectrum_Simulation2 : public TEL_Spectrum_Simulation {
 public:
  explicit TEL_Spectrum_Simulation2(std::string name = "Dummy name");
  void recalc() override { compute_electroluminescence(true); }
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

  // Every parameter of every peak term, term by term ("<caption>: <term's
  // parameter name>"), then C1 .. C6 under their names (6 decimals);
  // beyond them "Noname", 0 with 2 decimals.
  int no_of_fit_parameters() override;
  std::string name_of_fit_parameter(int n) override;
  void get_fit_parameter(int n, int& decimals, float& value) override;
  void set_fit_parameter(int n, float value) override;
  colour_value parameter_color(int i, int j) override;
  // In the object tree: the spectrum's node with the measured data, the
  // reference, the target spectrum and the peak list below it.
  void create_treeview_item(object_tree_node*& parent) override;

 private:
  // The term and its parameter number of fit parameter n; none beyond the peaks.
  susceptibility* peak_parameter(int n, int& k) const;
  int peak_parameter_count() const;
};
