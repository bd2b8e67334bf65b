#pragma once
// The ellipsometry spectrum ("Ellipsometry spectrum"): per grid point the
// ellipsometric ratio of the stack, tan Psi e^(i Delta) = r_p / r_s, shown as
// one of the display types below, in two channels (Psi channel in y_data,
// Delta channel in delta_sim). Measured data are two channels on their own
// equidistant grid exp_min .. exp_max (no_exp_points).
//   0, 6-9: tan Psi, cos Delta   1: Psi, Delta (degrees, Delta 0..360)
//   2: sin 2Psi cos Delta, sin 2Psi sin Delta   3: -cos 2Psi, sin 2Psi cos Delta
//   4: tan Psi, sin Delta   5: pseudo n, k of eps = sin^2 phi (1 + tan^2 phi ((1 - rho)/(1 + rho))^2)
//   10, 11: Re, Im of the amplitude reflection coefficient r_s, r_p of a
//           fully coherent stack.
// Deviation: mean over the points of d1^2 + d2^2 (W1 d1^2 + W2 d2^2 when both
// weight formulas are compiled).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "optical_constants/nk_file_imports.h"
#include "simulation/ellipsometry_files.h"
#include "simulation/rtatr_spectrum.h"

class workbook_service;

// Measured tan Psi and cos Delta on an equidistant grid with the angle of
// incidence (degrees): what the ellipsometry spectrum hands on for the
// pseudo optical constants.
struct tanpsi_cosdelta_exchange {
  float min = 0.0f, max = 0.0f;
  std::int32_t no_points = 0;
  spec_unit_type spectral_unit = spec_unit_type::wavenumber;
  float angle_of_incidence = 0.0f;
  std::vector<float> tanpsi, cosdelta;
};
// Pseudo n, k of every point (pseudo_optical_constants with sin Delta
// = +sqrt(1 - cos^2 Delta), its sign flipped when Im eps comes out negative).
nk_exchange_data pseudo_nk_exchange_data(const tanpsi_cosdelta_exchange& data);

inline constexpr const char* type_name_ellipsometry = "Ellipsometry spectrum";
inline constexpr long double gate_ellipsometry_delta_index = 2.18L;  // from

// The conversions of the display types from tan Psi, cos Delta, sin Delta.
struct ellipsometry_channels {
  float a = 0.0f, b = 0.0f;
};
ellipsometry_channels ellipsometry_display_values(int type, float tan_psi, float cos_delta, float sin_delta,
                                                  float incidence_angle);
// Delta in degrees (0 to 360) of cos Delta and sin Delta: the angle of the
// point (cos Delta, |sin Delta|), atan2 in double precision, which keeps its
// accuracy near 0 and 180 degrees where the cosine alone does not, and
// 360 minus it when sin Delta < 0. (1, 0) gives 0, (-1, 0) gives 180.
double delta_degrees(float cos_delta, float sin_delta);
// Pseudo optical constants n, k of the ratio rho = t (c + i s) at the angle.
void pseudo_optical_constants(float t, float c, float s, float incidence_angle, float& n, float& k);
// A measured Psi, Delta (degrees) in the quantities of a display type: the
// display conversion of t = tan Psi, c = cos Delta, s = sin Delta at the
// angle of incidence (degrees), so that a measurement and the simulation are
// compared in one pair of quantities. Types 10 and 11 (the amplitude
// reflection coefficients) have no counterpart in Psi and Delta: nothing.
std::optional<ellipsometry_channels> measured_display_values(int type, float psi_degrees, float delta_degrees,
                                                             float incidence_angle);
inline constexpr const char* elli_no_amplitude_from_psi_delta =
    "Psi and Delta do not give the amplitude reflection coefficients of s- or p-polarised light: choose another "
    "spectrum type for the import of measured Psi and Delta.";

// Measured Psi and Delta in degrees on the measured grid, with the angle of
// incidence they were measured at.
struct ellipsometry_degrees {
  float min = 0.0f, max = 0.0f;
  std::vector<float> psi, delta;
  float incidence_angle = 0.0f;
};

class TEllipsometry : public TSpectrum_simulation {
 public:
  explicit TEllipsometry(std::string name = "Dummy name");
  ~TEllipsometry() override;

  std::vector<float> delta_sim;
  // The measured data; a new spectrum holds a placeholder of 100 points of
  // Psi 0.2 and Delta 0.3, which is no measurement.
  std::vector<float> psi_exp, delta_exp;
  static constexpr std::size_t placeholder_points = 100;
  static constexpr float placeholder_psi = 0.2f, placeholder_delta = 0.3f;
  std::unique_ptr<xy_plotparameter_object> plotpara_delta, plotpara_delta_bu;
  std::int32_t no_exp_points = 100;
  std::int32_t spectrometer_spectrum_index_delta = 0;
  float exp_min = 0.0f, exp_max = 0.0f;
  std::string formula_editor2;  // Delta-channel manipulation formula
  std::string weight_editor2;   // Delta-channel weight formula
  equation::formula_ptr func2, weight2;
  bool lock_graphics = true;

  bool is_ellipsometry() const override { return true; }

  // ----- the two graphs (ellipsometry_graphs.cpp) -----
  // Psi graph (plotpara) and Delta graph (plotpara_delta): simulated and
  // measured curve of each channel; with frame mode 0 of the Delta graph
  // its curves fall into the Psi graph's frame. Navigation acts on the Psi
  // graph; with lock_graphics the Delta graph takes over its ranges.
  void do_plot(drawing_surface& canvas) override;
  void auto_scale_graphics(bool x_axis, bool y_axis) override;
  void move_graphic_view(int dx, int dy) override;
  void zoom_graphic_view(bool in) override;
  void mouse_zoom_graphic_view(int x, int y, unsigned shift, bool in) override;
  void rescale_graph(int x_scale, int x_move, int y_scale, int y_move) override;
  void restore_graphics_parameters() override;
  void set_spectrum_axis() override;
  // "x,y" of the Psi graph, else of the Delta graph, else empty.
  std::string cursor_position(float x, float y) override;
  // The Delta graph's plot parameter dialog (until valid), backup refreshed.
  void edit_delta_plotparameters();
  // The Delta graph takes over the ranges of the Psi graph's axes.
  void lock_delta_ranges(bool x_axis, bool y_axis);
  // Axis texts of the display type (none for types 6 to 9).
  void set_display_axis_texts();
  // The range dialog of the measured data: shows the grid, changes nothing;
  // warns when another unit than the simulation's is chosen.
  void exp_range_dialog();
  // Measured tan Psi and cos Delta on the simulation's grid (display types
  // 0 and 1 only; otherwise the message and nothing).
  std::optional<tanpsi_cosdelta_exchange> generate_vav_object();
  // "Compute 'Pseudo' optical constants and generate new material" (and
  // "... assign to bottom halfspace"): the pseudo n, k of the measured data
  // become a new material of the stack's material list under the name asked
  // for. The new material, or none.
  vexor_object* generate_pseudo_material(bool assign_to_bottom_halfspace);
  void recalc() override;
  void change_no_points(std::int32_t n) override;
  void change_no_exp_points(std::int32_t n);
  float value1_interpol(float wavenumber) override;
  float value2_interpol(float wavenumber) override;
  float psi_exp_interpol(float wavenumber) const;
  float delta_exp_interpol(float wavenumber) const;
  std::string spectrum_name_for_equations(int index) override;
  float spectrum_value_for_equations(int index, float wavenumber) override;
  bool evaluate_request(const std::string& the_argument, float& the_number) override;
  bool fill_field(const std::string& field_name, int np, float minimum, float maximum, spec_unit_type unit,
                  std::vector<float>& values) override;
  void delete_measurement() override;
  // Copies range, point count and both simulated channels into the measured data.
  void use_simulated_data_as_measured_data();
  // Replaces the measured data (all or nothing), taken in the channels' own
  // quantities as they stand.
  void set_measured_data(float new_min, float new_max, std::vector<float> psi, std::vector<float> delta);
  // Measured Psi and Delta in degrees: the channels hold them in the
  // quantities of the display type and follow it when it changes (until
  // other measured data replace them). False, with the message and nothing
  // changed, for the amplitude types 10 and 11.
  bool take_measured_degrees(ellipsometry_degrees degrees);
  // The degrees the measured channels were made of, when they were.
  const std::optional<ellipsometry_degrees>& measured_degrees() const { return measured_degrees_; }

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;

  // ----- measured-data files (ellipsometry_files.cpp) -----
  // Each reader takes the whole file or nothing: on failure its message is
  // shown (titled with the caption), the measured data stay as they were
  // and the result is false.
  bool import_standard(const std::string& file);
  bool import_xy(const std::string& file, int option = 0);
  bool import_sopra_ascii(const std::string& file);
  bool import_opus_ellipsometry(const std::string& file, bool psi);
  bool import_mm302(const std::string& file);
  bool import_wvase32_elli(const std::string& file);
  bool import_jasco_m_150_ascii(const std::string& file);
  bool import_sopra_pae_format(const std::string& file);
  bool import_horiba_spe_format(const std::string& file);
  // Subfiles whose angle parameter (width 2, no decimals) equals the
  // caption: odd ones give Psi, even ones Delta. Without a reader the
  // SpectraCalc reader of the spectrum formats reads the file.
  bool import_from_spectraray_spc_file(const std::string& file, const spc_subfile_reader& reader = {});
  // The reader of an import dialog index (1 .. 10).
  bool import_by_filter_index(const std::string& file, int index);
  // The simulated channels; the width and decimals are asked first.
  bool export_standard(const std::string& file);
  bool export_xy(const std::string& file);
  bool export_by_filter_index(const std::string& file, int index);
  // Takes a complete measurement (unit and angle when the reader names
  // them); `in_degrees`: Psi and Delta in degrees of an instrument's file,
  // held in the display type's quantities (take_measured_degrees). False
  // when it was not taken.
  bool apply_measurement(const ellipsometry_measurement& m, bool in_degrees = false);

  // ----- exchange and conversions (ellipsometry_exchange.cpp) -----
  // x, Psi, Delta from the workbook's cursor downward; convert: store
  // tan Psi and cos Delta. False (nothing changed) for 2 rows or fewer.
  bool import_workbook(workbook_service& book, bool convert_to_tancos = false);
  void export_workbook(workbook_service& book);
  void export_measured_data_to_workbook(workbook_service& book);
  bool import_measured_data_via_variants(int unused, const std::vector<double>& positions,
                                         const std::vector<double>& psi, const std::vector<double>& delta,
                                         const std::string& unit_name, int conversion_option);
  bool import_from_woollam_lines(const std::vector<std::string>& lines);
  // A: tan Psi, cos Delta; B: tan Psi, sin Delta; C: -cos 2Psi, sin 2Psi cos Delta.
  void convert_measured_to_tan_cos();
  void convert_measured_to_tan_sin();
  void convert_measured_to_cos2psi();
  void force_delta_range_0_360();
  // Measured grid := the simulation's grid, both channels := value.
  void set_measured_channels_to(float value);

 protected:
  // The display type whose quantities the channels show (the spectrum type;
  // a spectrum that shows fewer types names the one it draws).
  virtual int shown_display_type() const { return spectrum_type; }
  // The measured channels in the quantities of the current display type,
  // made again of their degrees when these are known and the type changed.
  void measured_channels_follow_display_type();
  // Before an edit of the measured channels in place (the conversions): the
  // channels get back the degrees they were made of, which the edit then
  // takes over.
  void measured_channels_back_to_degrees();
  // Over an equidistant grid: the value at a position (linear, extrapolated
  // less than one step below the first point).
  float grid_interpol(const std::vector<float>& v, float lo, float hi, float wavenumber) const;
  void amplitude_mode();
  void compile_formulas();
  void manipulate(std::int32_t i, float x, float a, float b);
  // tan Psi, cos Delta and sin Delta of layer_stack (its list prepared) at
  // every point of the simulation's grid, one stack grid per angle: at
  // incidence_angle without an angle distribution (n_angles 0), else the
  // weighted sum over the distribution's angles, which leaves incidence_angle
  // and the stack's flip_stack at the last one. Rough interfaces are
  // evaluated at incidence_angle as found for the first point and at the
  // distribution's last angle for the others (the angle each later point
  // finds set). t, c and s get one value per point.
  void ellipse_over_grid(int n_angles, std::vector<float>& t, std::vector<float>& c, std::vector<float>& s);
  // Smooths both channels by the resolution, then sums over the points the
  // squared differences to the measured psi and delta (weighted by the
  // weight formulas when both are there).
  float smoothed_deviation_sum();

 public:
  // The measured psi and delta hold a measurement: more than one point, not
  // all zero, and not the placeholder a new spectrum holds.
  bool has_measured_data() const override;

 private:
  std::optional<ellipsometry_degrees> measured_degrees_;
  int measured_degrees_type_ = 0;  // the display type the channels were made for
};
