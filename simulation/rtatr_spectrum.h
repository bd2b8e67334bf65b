#pragma once
// The simulated spectrum of one layer stack ("R,T,ATR"): reflectance,
// transmittance, ATR reflectance, absorbance or 1-R-T on the spectrum's own
// grid, for one angle of incidence (or a weighted angle distribution) and s,
// p or mixed polarisation, optionally transformed by a manipulation formula,
// with the measured spectrum it is compared with and the weighted deviation
// the fit minimises. Base class of every other spectrum kind.
//
// Per grid point (x the wavenumber in 1/cm):
//   value = R | T | R with the entrance medium replaced by the ATR element
//         | -log10 T | -log10 R | 1 - R - T | 0,
//   mixed polarisation: f R_s + (1 - f) R_p (the same for T) with f the
//   s-fraction at x; the logarithms are taken of the mixed value;
//   an angle list sums weight_k x (result at angle_k), not normalised.
// Deviation: mean over the points of d^2 (d = simulated - measured), W d^2
// with a weight formula W(X, Y), P with a penalty formula P(X, Y, Z = d),
// W P with both.
//
// Stored after the formula field (whose text is the manipulation formula, a
// carriage return and the weight formula): see store_config in
// rtatr_spectrum_storage.cpp for the gated blocks.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "simulation/angle_list.h"
#include "simulation/fringe_analysis.h"
#include "spectra/formula_field.h"

class Tlayer_controller;
class Tlayer_stack_list;
class TSpectrum_simulation;
class iq_spectrum;
class u;
struct import_messages;
struct spectrum_import;
struct spectrum_import_result;
namespace layers {
struct sp_results;
}

// Gates of the stored form ("from" gates: present when the generation is at
// least the value).
inline constexpr long double gate_spectrum_target = 3.0L;
inline constexpr long double gate_spectrum_power = 3.81L;
inline constexpr long double gate_spectrum_constants = 1.51L;
inline constexpr long double gate_spectrum_stack = 1.63L;
inline constexpr long double gate_spectrum_angles = 1.67L;
inline constexpr long double gate_spectrum_difference = 1.69L;
inline constexpr long double gate_spectrum_weight_curve = 3.3L;
inline constexpr long double gate_spectrum_import_flag = 2.17L;
inline constexpr long double gate_spectrum_spectrometer = 2.18L;
inline constexpr long double gate_spectrum_resolution = 2.19L;
inline constexpr long double gate_spectrum_automation = 2.62L;
inline constexpr long double gate_spectrum_smoothing = 2.9L;
inline constexpr long double gate_spectrum_divide = 2.98L;
inline constexpr long double gate_spectrum_u_value = 3.29L;
inline constexpr long double gate_spectrum_rules = 3.51L;
inline constexpr long double gate_spectrum_penalty = 3.57L;
inline constexpr long double gate_spectrum_wvase32 = 3.9L;
inline constexpr long double gate_spectrum_peak_command = 4.57L;
inline constexpr long double gate_spectrum_interval_fit = 4.69L;
inline constexpr long double gate_spectrum_error_limits = 4.96L;

inline constexpr const char* type_name_rtatr = "R,T,ATR";

// ---------------------------------------------------------------------------
// Neighbours reached through interfaces.
// ---------------------------------------------------------------------------

// An acquisition device as a spectrum uses it; the acquisition subsystem
// adapts its devices to it.
class spectrum_device {
 public:
  virtual ~spectrum_device() = default;
  virtual std::string name() const = 0;
  virtual std::string name_of_spectrum(int index) const = 0;
  virtual void acquire() = 0;
  // Spectrum `index`: asked with the measured spectrum's range, answers the
  // device's range, points, unit and values; false when it has none.
  virtual bool export_spectrum(float& min, float& max, int index, std::int32_t& points, spec_unit_type& unit,
                               std::vector<float>& values) = 0;
  // The virtual device that hands over a simulated spectrum: receives the
  // simulation's range and values before it acquires.
  virtual bool is_simulated_spectrum_source() const { return false; }
  virtual void take_simulated_spectrum(float /*min*/, float /*max*/, spec_unit_type /*unit*/,
                                       const std::vector<float>& /*values*/) {}
  // True when this link speaks for `device` (the device-list item a spectrum
  // refuses to let go while it takes its spectra from it).
  virtual bool links(const vexor_object& /*device*/) const { return false; }
};

// What spectra read of the engine main window. The engine main window
// implements it next to engine_main_window.
class spectrum_engine_context {
 public:
  virtual ~spectrum_engine_context() = default;
  virtual std::string path_for_automatic_spectrum_export() const = 0;
  virtual std::string sample_description() const = 0;
  virtual float sample_position_x() const = 0;
  virtual float sample_position_y() const = 0;
  virtual float sample_position_z() const = 0;
  virtual std::string measurement_series_product() const = 0;
  virtual std::string measurement_series_sample() const = 0;
  virtual int measurement_series_n() const = 0;
  virtual int measurement_series_count() const = 0;
  // 1-based position of a device in the spectrometer list, 0 when absent.
  virtual int spectrometer_position(const spectrum_device* device) const = 0;
  // The spectrum as the integral quantities see it, its layer stack
  // included; none when the engine offers no such view of it.
  virtual iq_spectrum* integral_quantity_spectrum(TSpectrum_simulation& /*spectrum*/) { return nullptr; }
};
spectrum_engine_context* find_spectrum_engine_context(vexor_object* object);

// The U-value computation parameters a spectrum carries (stored from 3.29):
// the integral-quantity record followed by the U-value record; "above"
// gates. The glazing computation itself belongs to the integral quantities.
struct u_value_parameters {
  float thevalue = 0.0f, target_value = 0.0f;
  std::int32_t spectrum_index = -2;  // a spectrum is assigned, no spectra list
  std::int32_t spectrum_internal = 0;
  bool optimization = false;
  float weight = 1.0f, factor = 1.0f;
  std::uint8_t decimals = 4;
  std::string nickname, the_unit, penalty_shape_function, my_internal_quantity;
  float ti = 290.5f, ta = 275.5f;
  std::array<float, 103> eps{};
  std::array<bool, 103> compute_eps{};
  float hi = 7.7f, he = 25.0f;
  bool flag_kelvin = true;
  float tilt_angle = 90.0f;
  bool take_emissivity_settings_from_spectrum = false;
  bool use_inside_emissivity = false;
  bool hi_he_2011 = true;
  std::string tilt_angle_formula;

  u_value_parameters();
  void store(object_stream& stream) const;
  void load(object_stream& stream);
  // Surface `position` (from 1) gets a fixed emissivity.
  void set_emissivity(int position, float value);
  // The settings to and from a U-value quantity of the glazing model (its
  // results and the quantity's common record stay out).
  void copy_to(u& quantity) const;
  void take_from(const u& quantity);
};

// ---------------------------------------------------------------------------

class TSpectrum_simulation : public Ty_field {
 public:
  explicit TSpectrum_simulation(std::string name = "Dummy name");
  ~TSpectrum_simulation() override;

  // ----- fields -----
  Tlayer_stack_list* layer_stacks = nullptr;  // not owned
  Tlayer_controller* layer_stack = nullptr;   // not owned
  std::uint8_t spectrum_type = 0;       // 0 R, 1 T, 2 ATR, 3 -log T, 4 -log R, 5 1-R-T, 6 none
  std::uint8_t polarization_type = 0;   // 0 s, 1 p, 2 mixed
  float atr_n = 11.7f;
  float incidence_angle = 0.0f;
  bool flip_stack = false;
  bool use_angle_distribution = false;
  bool divide_by_100 = false;
  bool show_target_spectrum = false;
  std::unique_ptr<Tgeneric_y_field> experiment;
  std::unique_ptr<nv_y_field> polarization_field;
  std::unique_ptr<nv_y_field> reference_field;
  std::unique_ptr<nv_y_field> target_spectrum;
  std::unique_ptr<nv_y_field> power_spectrum;
  std::unique_ptr<nv_y_field> experimental_error_upper_limit;
  std::unique_ptr<nv_y_field> experimental_error_lower_limit;
  std::unique_ptr<Tangle_list> angle_distribution;
  spectrum_device* my_spectrometer = nullptr;  // not owned
  std::int32_t spectrometer_index = 0;
  std::int32_t spectrometer_spectrum_index = 0;
  std::array<float, 6> d{1, 1, 1, 1, 1, 1};  // C1 .. C6
  std::array<std::string, 6> names{"Noname", "Noname", "Noname", "Noname", "Noname", "Noname"};
  std::vector<float> difference_data;
  bool difference_flag = false, weight_flag = false;
  bool penalty_shape_flag = false;
  std::int32_t difference_pen = 2, difference_line_mode = 1;
  std::int32_t weight_pen = 3, weight_line_mode = 1;
  std::int32_t target_spectrum_pen = 3, target_spectrum_line_mode = 1;
  fft_thickness_settings fft;  // FFT_wn_min .. fft_n (not stored)
  float fft_d = 0.0f, fft_strength = 0.0f;
  bool export_power_spectrum = false;
  float resolution = 0.0f;
  float smooth_wn_min = 500.0f, smooth_wn_max = 5000.0f;
  std::int32_t smooth_times = 1;
  bool smooth_after_import = false;
  std::string weight_editor;   // weight formula text
  std::string penalty_editor;  // penalty formula text
  equation::formula_ptr weight_func, penalty_shape_func;
  bool import_measured_data = true;
  bool automation_export = false;
  std::string automation_export_file;
  std::int32_t automation_export_format = 4;
  u_value_parameters my_u_value;
  std::vector<std::string> validate_measured_spectra_rules;
  bool measured_data_validation_ok = true;
  std::string wvase32_search_string;
  float wvase32_search_angle_setting = 0.0f;  // `wvase32_search_angle` of the spectrum
  bool global_peak_search_after_fft = false;
  std::string global_peak_search_after_fft_command;
  float interval_amplitude_base_length = 100.0f;
  bool interval_amplitude_fit = false;
  float model_error_min = 0.0f, model_error_max = 0.0f;
  // False when the last deviation could not be computed as the formulas ask
  // (a penalty text that does not parse); fit_deviation is then 1e30.
  bool deviation_valid = true;
  // True after an import that failed: the measured data are those of the
  // previous import and must not be taken for the current sample.
  bool last_import_failed = false;
  std::string y_axis_text;  // the plot's y-axis text set by the recalculation

  // Ellipsometry spectra take no part in the R/T bulk actions of the list.
  virtual bool is_ellipsometry() const { return false; }

  // ----- recalculation (simulation of the stack) -----
  void recalc() override;
  virtual bool parameters_ok() { return true; }
  void do_resolution_smoothing();
  bool uses_equation() const { return !formula_editor.empty(); }
  virtual std::string spectrum_name_for_equations(int index);
  virtual float spectrum_value_for_equations(int index, float wavenumber);
  virtual float value1_interpol(float wavenumber) { return interpol(wavenumber); }
  virtual float value2_interpol(float wavenumber) { return interpol(wavenumber); }
  bool fill_field(const std::string& field_name, int count, float minimum, float maximum, spec_unit_type unit,
                  std::vector<float>& values) override;
  void update_data() override { recalc(); }
  // A new grid; an x axis that showed just the old grid is scaled to the
  // new one.
  void set_range(float new_min, float new_max, std::int32_t n, spec_unit_type unit) override;
  void change_no_points(std::int32_t n) override;

  // ----- the graph -----
  // The simulated spectrum with its frame, then into the same axes without
  // frame: the measured spectrum (its own pen and line mode), the difference
  // curve, the target spectrum and the weight curve when they are switched
  // on; with the program-wide default pens when those are to be used.
  void do_plot(drawing_surface& canvas) override;
  // x over both grids, y over both value sets, 5 % margins; then a redraw.
  void auto_scale_graphics(bool x_axis, bool y_axis) override;
  // The measured data hold a measurement: more than one point, not all zero
  // (zeros only are the empty default of a spectrum without one). Without
  // one the spectrum has no deviation: it shows none (deviation_text) and
  // adds nothing to its configuration's deviation.
  virtual bool has_measured_data() const;
  // The deviation as the spectrum's window shows it: 7 decimals, or "---"
  // without a measurement.
  std::string deviation_text() const;

  // ----- deviation -----
  void compute_deviation();
  void do_interval_amplitude_fit();
  float violation_of_experimental_limits() override;
  float violation_of_confidence_limits() override;
  void set_model_errors();
  // Extremum types: 1 largest absolute, 2 maximum, 3 minimum difference.
  float difference_extremum_of_interval(float a, float b, int type);
  float difference_extremum_position_of_interval(float a, float b, int type);

  // ----- commands and requests -----
  bool object_command(const std::string& the_object, const std::string& the_command) override;
  virtual bool evaluate_request(const std::string& the_argument, float& the_number);

  // ----- fringes and FFT -----
  float thickness_from_fringes_advanced(int layer_number, int pairs, float search_min, float search_max,
                                        float min_height, float separation);
  float refractive_index_from_fringes(float search_min, float search_max, float min_height, float separation,
                                      float thickness_microns);
  float thickness_from_fringes(float search_min, float search_max, float min_height, float separation,
                               float refractive_index, int m);
  void do_FFT_thickness_analysis() { run_fft(fft_variant::peak, false); }
  void do_FFT_thickness_analysis_2() { run_fft(fft_variant::peak_centroid, false); }
  void do_FFT_thickness_analysis_sim_2() { run_fft(fft_variant::peak_centroid, true); }
  void do_FFT_thickness_analysis_3() { run_fft(fft_variant::window_centroid, false); }
  void do_FFT_thickness_analysis_4() { run_fft(fft_variant::reference_centroid, false); }

  // ----- measured data -----
  // Reads a measured spectrum file with the reader of the import index
  // (Part of the spectrum formats' table: 1 standard, 2 x-y ...), then
  // runs after_import_action. A file that does not parse leaves the
  // measured data as they were, sets last_import_failed and answers false.
  bool import_measured_file(const std::string& path, int format_index = 2);
  bool import_measured_xlsx(const std::string& path);
  // Reads a measured spectrum file for this spectrum (its WVASE32 line
  // type and angle prepared), changing nothing; with retries as
  // import_action makes them.
  spectrum_import_result read_measured_file(const std::string& path, int format_index, int option = 0,
                                            bool with_retries = false);
  // The one road of measured data into this spectrum, for every route (the
  // windows, the toolbar, automation, batch, workbook, database and
  // customer imports): the import check of the measured data (the declared
  // x unit brought to the spectrum's unit, the declared ordinate to its
  // fractions), then the data taken and, with `import_actions`,
  // after_import_action (reference, smoothing, the range note, the
  // validation); stored data taken back (a database row) skip those.
  // Refused or empty data keep the previous measured data and mark them
  // not valid, the messages left in r for the caller to show or pass on;
  // taken data put the board lines on the board first and leave the boxes.
  bool take_measured_data(spectrum_import_result& r, bool import_actions = true);
  // check_measured_import for this spectrum: its unit, its quantity (R or
  // T by spectrum type) and whether it divides every import by 100 itself.
  bool check_measured_import_here(spectrum_import& data, import_messages& messages) const;
  virtual void prepare_wvase32_import();
  // The line type and angle of this spectrum's WVASE32 files: the search
  // string and angle when one is set, else its own polarisation letter ("u"
  // at 0 and 180 degrees, else "s", "p" or "u") with "Rb" for reflectance,
  // ATR and reflection-absorption, "T" for transmittance and absorbance up
  // to 90 degrees ("Rr" and "Tr" with 180 minus the angle above). What its
  // import searches and what the export of its simulated spectrum writes,
  // so that the export reads back.
  std::pair<std::string, float> wvase32_line_type_and_angle() const;
  virtual void after_import_action();
  // Every new set of measured data ends here (after_import_action does it):
  // the engine the spectrum belongs to recalculates the configuration, its
  // deviation and rating, as after an edit.
  void measured_data_changed();
  virtual bool measured_data_validation();
  // The checks of new measured data: the validation rules, and that the
  // data cover some of the simulated range (the range note on the board).
  bool measured_data_checks_pass();
  bool check_validation_rule(const std::string& rule);
  void do_data_smoothing();
  // Smoothing with explicit settings (the stored ones stay).
  void smooth_measured_data(float wn_min, float wn_max, int times);
  void subtract_average();
  virtual void delete_measurement();
  void set_experimental_values(float value);
  void save_simulated_spectrum_as_measured_spectrum();
  void save_simulated_spectrum_as_target_spectrum();
  void flip_measured_and_target_spectrum();
  bool export_original_experiment(const std::string& file_name, int format);
  virtual void get_acquired_spectrum();
  std::string filename_for_automatic_spectrum_export(const std::string& extension);
  // The export file dialog of the simulated spectrum ("<caption>: Save
  // spectrum"), the format by the chosen filter.
  void export_simulated_spectrum_dialog();
  // The measured spectrum reads the clipboard text ("VEXOR data") with its
  // grid and unit, then after_import_action and a recalculation; text that
  // is no spectrum keeps the measured data and marks the import as failed.
  bool import_measured_from_clipboard();
  // The measured spectrum from the workbook: x at the cursor cell and y in
  // the column right of it (rows: x rightward, y in the row below); the
  // range dialog for the unit unless skipped, then after_import_action.
  bool import_measured_from_workbook(bool rows);
  // From the workbook's cursor (row r, column c): position, simulated and
  // measured value of point i into (r + i + 1, c + 1 .. c + 3).
  void export_xy_to_workbook();
  // The simulated spectrum as x and y rows from the cursor rightward.
  void export_xy_rows_to_workbook();
  // The simulated spectrum on a sheet named after the caption (unit text and
  // caption above x and values), the measured spectrum beside it from
  // column 5.
  void export_data_to_workbook() override;
  // "power spectrum get global peaks[ averaged], min, max, height,
  // separation, sort[, pixels]": the global peak search on the power
  // spectrum; false when an item does not parse.
  bool power_spectrum_global_peaks(const std::string& command, bool averaged);
  void show_the_target_spectrum() { show_target_spectrum = true; }
  void hide_the_target_spectrum() { show_target_spectrum = false; }
  void set_emissivity(int position, float value) { my_u_value.set_emissivity(position, value); }
  // "Parameters U-value computation": the options dialog of the glazing
  // model on my_u_value, picturing the glazing of the assigned stack.
  void edit_u_value_parameters();
  void process_automation_step(double time, int automation_time, int automation_step) override;

  // ----- editing -----
  // The angle editor: a text that is no number gives 0 with "Check angle of
  // incidence!"; below 0 and above 180 are reported and kept.
  void set_angle_text(const std::string& text);
  void set_atr_text(const std::string& text);
  void update_angles();
  void angle_up();
  void angle_down();

  // ----- fit parameters -----
  int no_of_fit_parameters() override { return 7; }
  std::string name_of_fit_parameter(int n) override;
  void get_fit_parameter(int n, int& decimals, float& value) override;
  void set_fit_parameter(int n, float value) override;
  colour_value parameter_color(int i, int j) override;
  bool delete_ok(vexor_object& object) override;
  void change_name(const std::string& name) override;

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void update_after_loading() override;

  // Position of the assigned stack in the stack list (-1 none) and back.
  int layer_stack_position() const;
  void assign_layer_stack_position(int position);

  // Expires when the spectrum is freed: whoever keeps the spectrum's address
  // (a view of it, a cache) holds a copy and tells a freed spectrum from a
  // new one made later at the same address.
  std::weak_ptr<const void> lifetime() const { return lifetime_; }

 protected:
  // The base record with the given formula texts (subclasses pack several
  // texts into them).
  void store_spectrum_record(object_stream& stream, const std::string& manipulation, const std::string& weight);
  // Reads the base record; the joined formula text comes back unsplit.
  void load_spectrum_record(object_stream& stream, std::string& joined_formula_text);
  // The owned fields follow the spectrum's grid.
  void copy_grid_to_owned_fields();
  // Measured data: the value at a wavenumber (the reference already applied).
  float measured_at(float wavenumber) const { return experiment->interpol(wavenumber); }
  void run_fft(fft_variant variant, bool simulated);
  // The workbook writers of object_command.
  void write_values_to_workbook(const std::string& command, int kind);
  // Stack operations of the recalculation.
  bool prepare_stack();
  void prepare_stack_wavenumber(float wavenumber, float angle);
  void stack_r_t(float wavenumber, float angle, int polarization, float& refl, float& trans);
  void set_stack_entrance_medium(float re, float im);
  // The stack prepared at the point and angle the kernel computes with (a
  // rough interface's factor may follow the angle); an ATR spectrum's
  // entrance medium then takes the crystal's eps, atr_n + 0 i.
  void prepare_stack_at(float wavenumber, float angle);
  void set_stack_flip(bool flip);
  // Reports recalculation failure ("Check layer parameters").
  void report_check_layer_parameters();
  // Compiles formula_editor into func and weight_editor into weight_func
  // (none for an empty text); a formula that does not parse is reported on
  // the message board and not applied.
  void compile_manipulation_formulas();
  // The manipulation formula over the spectrum's points in ascending order,
  // values[i] for point i (see the source); nothing without a formula.
  void apply_manipulation_formula(std::span<float> values, std::optional<float> fixed_x = std::nullopt);
  // The axis text of the spectrum type (translations, language 1 or 2).
  void set_y_axis_text(bool formula_used);
  int stack_layer_count() const;
  bool stack_layer_index(int k, float wavenumber, float& n, float& kappa) const;

  // The stack's intensities over the whole grid in one pass (the stack's
  // batch kernel), kept between recalculations so that a fit does not
  // allocate them again. Per point they are those of the point-by-point
  // path (prepare_stack_wavenumber and stack_r_t).
  std::vector<float> grid_wavenumbers_;  // point_wavenumbers()
  std::vector<layers::sp_results> grid_results_;  // one angle: s and p per point
  std::vector<layers::sp_results> grid_sums_;     // the angle list's weighted sums
  // The measured values at the points' wavenumbers.
  std::vector<float> deviation_measured_;
  grid_reading_memo<1> deviation_memo_;  // the measured spectrum's last reading there
  // True when the whole-grid pass gives the point-by-point results for this
  // polarisation and the stack.
  bool stack_grid_applies(int polarization) const;
  // Fills grid_sums_ (R, T of s in index 0 and of p in index 1) for every
  // point; false when the stack wrote nothing, the point-by-point path then
  // computes the spectrum.
  bool compute_stack_grid(int n_angles);
  // The wavenumbers of the points (grid_wavenumbers into grid_wavenumbers_),
  // worked out again only when the range, the number of points or the unit
  // changed since the last call.
  const std::vector<float>& point_wavenumbers();

 private:
  std::shared_ptr<const int> lifetime_ = std::make_shared<const int>(0);
  // What grid_wavenumbers_ was made from.
  struct point_grid {
    std::int32_t no_points = -1;
    float min = 0.0f, max = 0.0f;
    spec_unit_type unit = spec_unit_type::none;
  } point_grid_;
};

// Value of a spectrum type from the intensities.
float spectrum_value_of_type(int spectrum_type, float R, float T);
// Mixed polarisation with s-fraction f.
float mixed_spectrum_value(int spectrum_type, float f, float Rs, float Ts, float Rp, float Tp);
// Moving average over 2h + 1 points, ends padded with the end values; h =
// round(0.5 resolution N / (max - min)); only for h > 1.
void resolution_smoothing(std::vector<float>& y, float resolution, float min, float max);
// 3-point smoothing passes over [i1, i2] of y; the ends take 2-point means.
void three_point_smoothing(std::vector<float>& y, int i1, int i2, int times);
