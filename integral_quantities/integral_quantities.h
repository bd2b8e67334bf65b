#pragma once
// Integral quantities: scalar results derived from a spectrum of the
// configuration or from the layer stack behind it (colour coordinates, light,
// solar and UV values, emissivities, thermal values, ...), and the list that
// creates, owns, stores, computes and evaluates them.
//
// A quantity reaches the configuration's spectra and their layer stacks only
// through the abstract interfaces below, which the engine implements:
//   integral_quantity_sources  the spectra list (by position) and the services
//                              of the engine main window the quantities use
//   iq_spectrum                one simulated spectrum: its data, its measured
//                              data, its angle of incidence and its stack
//   iq_layer_stack             reflectance and transmittance of a stack
//
// Stored record of every quantity (the list writes the 31-byte type name in
// front of it; a class writes its own data after it):
//   thevalue f32 | target_value f32 | spectrum index i32 (-1 none, -2 assigned
//   without spectra list) | spectrum_internal i32 | optimization u8 | weight f32
//   | above 2.14: factor f32, decimals u8, nickname, unit (stream strings)
//   | above 3.57: penalty shape formula | above 4.61: internal quantity name
//
// The stored list: the list object's root part | 8 column widths i32 (from
// 2.13) | int16 count | per quantity: type name, record | above 3.21: foil and
// glazing word tables | above 3.22: gas word table. Loading is all or nothing:
// an unknown type name or a short stream leaves the list as it was.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <typeindex>
#include <vector>

#include "core/form_object.h"

class object_stream;
class sprachen;
class workbook_service;
namespace equation {
class formula_tree;
}

inline constexpr long double gate_iq_display = 2.14L;
inline constexpr long double gate_iq_penalty = 3.57L;
inline constexpr long double gate_iq_internal_quantity = 4.61L;
inline constexpr long double gate_iq_list_tables = 3.21L;
inline constexpr long double gate_iq_list_gas_table = 3.22L;

// Program-wide: digits every value and target text of a quantity shows
// beyond the quantity's own decimals (0 unless the program sets more).
extern int int_quant_additional_decimals;

// ---------------------------------------------------------------------------
// What the quantities read of the configuration
// ---------------------------------------------------------------------------

// One layer stack. Wavenumbers in 1/cm, angles in degrees (below 90: light
// from the last halfspace, 90 and above from the first), polarisation 0 s,
// 1 p, 2 mean; R and T fractions of 1.
class iq_layer_stack {
 public:
  virtual ~iq_layer_stack() = default;
  // Clears the flip mark before a glazing computation.
  virtual void clear_flip_stack() {}
  // Rebuilds the flattened layer list; false for an invalid stack.
  virtual bool prepare_layer_list_new() { return true; }
  // Incoherent thick layers in list order and whether each is a gas layer.
  virtual int thick_layer_count() const { return 0; }
  virtual bool thick_layer_is_gas(int /*j*/) const { return false; }
  // Coherent sections: one more than thick layers.
  int interface_count() const { return thick_layer_count() + 1; }
  virtual void prepare_wavenumber(float /*wavenumber*/) {}
  virtual void compute_r_t(float wavenumber, float angle, int polarisation, float& r, float& t) = 0;
  // prepare_wavenumber and compute_r_t at every wavenumber of a grid:
  // r[p], t[p] for wavenumbers[p] (0 where compute_r_t writes nothing). A
  // stack may compute the whole grid at once; the values are the same.
  virtual void compute_r_t_grid(std::span<const float> wavenumbers, float angle, int polarisation, float* r,
                                float* t) {
    for (std::size_t p = 0; p < wavenumbers.size(); ++p) {
      r[p] = t[p] = 0.0f;
      prepare_wavenumber(wavenumbers[p]);
      compute_r_t(wavenumbers[p], angle, polarisation, r[p], t[p]);
    }
  }
  // Sections first..last with the thick layers between them.
  virtual void compute_partial_r_t(int first, int last, float wavenumber, float angle, int polarisation,
                                   float& r, float& t) = 0;
  // prepare_wavenumber and compute_partial_r_t at every wavenumber of a grid:
  // r[p], t[p] for wavenumbers[p] (0 where compute_partial_r_t writes
  // nothing). A stack may compute the whole grid at once; the values are the same.
  virtual void compute_partial_r_t_grid(int first, int last, std::span<const float> wavenumbers, float angle,
                                        int polarisation, float* r, float* t) {
    for (std::size_t p = 0; p < wavenumbers.size(); ++p) {
      r[p] = t[p] = 0.0f;
      prepare_wavenumber(wavenumbers[p]);
      compute_partial_r_t(first, last, wavenumbers[p], angle, polarisation, r[p], t[p]);
    }
  }
  // Parallel sheet resistance of the conducting layers; 1e20 when none.
  virtual float sheet_resistance() { return 1e20f; }
  // Material name and thickness in um (rounded) of every incoherent simple
  // layer from top to bottom, as two lines each.
  virtual std::vector<std::string> sound_insulation_stack() { return {}; }

  // ----- what the glazing model reads of the flattened layer list -----
  // Entry 0 is the first halfspace (the room side of a glazing), the last
  // entry the last halfspace (the exterior). Valid after prepare_layer_list_new.
  struct layer_entry {
    bool simple = false;    // a simple layer (every other kind takes no part)
    int type_id = 0;        // 15 measured plate, 18 inverted measured coating
    int source_type_id = 0; // type of the layer an inverted coating mirrors
    bool coherent = true;
    bool gas = false;       // the material is a gas (density 0.001 .. 50)
    float thickness = 0.0f; // cm
    std::string material_name;
    // The stored thermal values of the material, SI units (0 without one).
    float density = 0.0f, dynamic_viscosity = 0.0f, thermal_conductivity = 0.0f, specific_heat = 0.0f;
    int thick_index = -1;   // position in the thick-layer list, -1 when none
  };
  virtual int layer_count() const { return 0; }
  virtual layer_entry layer(int /*j*/) const { return {}; }
  // Gas properties of entry j at T (K), SI units; 0 for a material that is
  // no gas. `iso52022` selects the ISO 52022-3 laws, otherwise ISO 15099.
  struct gas_state {
    float density = 0.0f, dynamic_viscosity = 0.0f, thermal_conductivity = 0.0f, specific_heat_capacity = 0.0f;
  };
  virtual gas_state gas_properties(int /*j*/, bool /*iso52022*/, float /*T*/) const { return {}; }
  // After compute_r_t at the same wavenumber and angle: the intensities in
  // every thick layer; net_flow(k) is the forward minus the backward
  // intensity (both corrected to the entry medium) in thick layer k, for a
  // unit incident intensity: for a gas gap the solar flow through it.
  virtual void compute_intensity_flow(float /*angle*/, int /*polarisation*/) {}
  virtual double net_flow(int /*thick_index*/) const { return 0.0; }
  // compute_r_t_grid together with the flows: at every wavenumber
  // prepare_wavenumber, compute_r_t, compute_intensity_flow at the same angle
  // and polarisation, then net_flow(k) of every thick layer into
  // flows[p * thick_layer_count() + k]. A stack may compute the whole grid
  // at once; the values are the same.
  virtual void compute_r_t_flow_grid(std::span<const float> wavenumbers, float angle, int polarisation, float* r,
                                     float* t, double* flows) {
    const std::size_t K = static_cast<std::size_t>(std::max(thick_layer_count(), 0));
    for (std::size_t p = 0; p < wavenumbers.size(); ++p) {
      r[p] = t[p] = 0.0f;
      prepare_wavenumber(wavenumbers[p]);
      compute_r_t(wavenumbers[p], angle, polarisation, r[p], t[p]);
      compute_intensity_flow(angle, polarisation);
      for (std::size_t k = 0; k < K; ++k) flows[p * K + k] = net_flow(static_cast<int>(k));
    }
  }
};

// One simulated spectrum of the configuration.
class iq_spectrum {
 public:
  virtual ~iq_spectrum() = default;
  virtual std::string name() const = 0;
  // The simulated spectrum and its measured data at a wavenumber (1/cm).
  virtual float interpol(float wavenumber) const = 0;
  virtual float experiment_interpol(float wavenumber) const = 0;
  virtual std::uint32_t color_in_list() const { return colour_button_face; }
  // The stack the spectrum is computed from; none when it has no stack.
  virtual iq_layer_stack* layer_stack() { return nullptr; }
  // Angle of incidence (degrees); setting it also shows it in the window.
  virtual float incidence_angle() const { return 0.0f; }
  virtual void set_incidence_angle(float /*angle*/) {}
  // Recomputes the simulated spectrum with its current settings.
  virtual void recalc() {}
  // Electroluminescence simulations: output angle text, internal efficiency.
  virtual bool is_el_simulation() const { return false; }
  virtual std::string output_angle_text() const { return {}; }
  virtual void set_output_angle_text(const std::string& /*text*/) {}
  virtual float internal_efficiency(float /*wavenumber*/) const { return 1.0f; }
  // False for an emission simulation this program keeps but does not compute.
  virtual bool emission_computed() const { return true; }
  // The emissivity settings of the U-value object the spectrum carries
  // itself: surface i at index i-1, `computed` true where the surface takes
  // its emissivity from the stack. False when the spectrum carries none.
  virtual bool own_emissivity_settings(std::array<float, 103>& /*eps*/, std::array<bool, 103>& /*computed*/) const {
    return false;
  }
};

// The spectra list, in list order, and what the quantities ask of the engine
// main window that owns it.
class integral_quantity_sources {
 public:
  virtual ~integral_quantity_sources() = default;
  virtual int spectrum_count() const = 0;
  virtual iq_spectrum* spectrum(int i) = 0;
  // Position of a spectrum; -1 when it is not in the list.
  int index_of(const iq_spectrum* s);

  // True when the engine main window owns the spectra list.
  virtual bool owned_by_engine() const { return false; }
  // The program-wide consistency flag of the recalculation.
  virtual bool configuration_still_ok() const { return true; }
  virtual void set_configuration_still_ok(bool /*ok*/) {}
  // Fluctuating quantities, numbered from 1.
  virtual int no_fluctuating_quantities() { return 0; }
  virtual void fl_backup_values() {}
  virtual void fl_restore_values() {}
  virtual void fl_hi_value(int /*i*/) {}
  virtual void fl_original_value(int /*i*/) {}
  virtual void fl_lo_value(int /*i*/) {}
  virtual std::string fl_variation_ID(int /*i*/) { return {}; }
  virtual void update_data_without_integral_quantities_and_special_computations() {}
  // New random values for every fluctuating quantity.
  virtual void fl_random_values() {}
  // The engine's full recalculation, its redraw, and a text into the labels
  // of that name on the view pages.
  virtual void update_data() {}
  virtual void update_plot() {}
  virtual void set_view_label(const std::string& /*label*/, const std::string& /*text*/) {}
  // A formula call "name(argument)" answered by the engine's lists.
  virtual bool function_evaluation(const std::string& /*request*/, float& /*value*/) { return false; }
  // The spectrum changed outside the pipeline (a quantity turned its angle):
  // what depends on it is computed again, except the quantity that asks.
  virtual void update_objects_depending_on_spectrum(iq_spectrum& /*spectrum*/,
                                                    const class integral_quantity* /*except*/) {}
  // Whether an object that refers to the quantity lets it be deleted.
  virtual bool can_delete_quantity(const class integral_quantity& /*q*/) { return true; }
};

// ---------------------------------------------------------------------------
// The quantity root
// ---------------------------------------------------------------------------

// Entries of the common parameter dialog, as texts.
struct iq_dialog_values {
  std::string nickname, unit, scaling_factor, decimals, internal_quantity;
};

class integral_quantity {
 public:
  integral_quantity();
  virtual ~integral_quantity();
  integral_quantity(const integral_quantity&) = delete;
  integral_quantity& operator=(const integral_quantity&) = delete;

  // ----- fields -----
  float thevalue = 0.0f;      // unscaled result
  float target_value = 0.0f;  // unscaled target
  float weight = 1.0f;
  std::string type_spec = "Null";
  iq_spectrum* the_spectrum_object = nullptr;  // not owned
  int spectrum_internal = -1;                  // 0 simulation, 1 measured data
  bool optimization = false;
  bool valid_result = false;
  bool skip_inherited_edit_actions = false;
  bool edit_cancelled = false;
  integral_quantity_sources* spec_list = nullptr;  // not owned
  std::string nickname;
  std::string the_unit;
  std::uint8_t decimals = 4;
  float factor = 1.0f;
  float required_object_generation = 1.0f;
  std::string penalty_shape_function;
  std::unique_ptr<equation::formula_tree> penalty_shape_func;
  std::string my_internal_quantity;
  // Set while the list's fit deviation counts this quantity with the penalty
  // for a missing result, so that the message about it is given once.
  mutable bool penalty_reported = false;

  // ----- virtual operations -----
  virtual void compute() { valid_result = false; }
  virtual void store_config(object_stream& stream);
  virtual void load_config(object_stream& stream);
  // A grid cell edit (columns of the list); true when taken.
  virtual bool accept_value(int column, const std::string& text);
  // Steps the choice of a column that cycles (spectrum, simulation or experiment, optimisation) forwards or
  // backwards; false for columns that do not cycle.
  bool step_choice(int column, bool forward);
  virtual std::string quantity() const { return type_spec; }
  virtual std::string name_plus_unit() const;
  virtual std::string full_name() const;
  virtual std::string value_string() const;
  virtual std::string target_value_string() const;
  virtual std::string value_string_no_unit() const;
  virtual std::string target_value_string_no_unit() const;
  // The common parameter dialog; sets edit_cancelled.
  virtual void edit();
  virtual bool gives_numerical_value() const { return true; }
  virtual void export_data_to_workbook() {}
  virtual void export_data_to_csv_file() {}
  virtual float get_internal_quantity(const std::string& /*name*/) { return 0.0f; }

  // ----- further operations -----
  void build_penalty_shape_func();
  // The dialog's check: takes the texts; false after a warning for a scaling
  // factor or decimals that do not convert (nothing is then taken).
  bool take_dialog_values(const iq_dialog_values& values);
  iq_dialog_values dialog_values() const;
  // The data the quantity reads: the measured data when spectrum_internal
  // is 1, the simulation otherwise. The caller checks for a spectrum.
  float data_at(float wavenumber) const;
  bool has_spectrum() const { return the_spectrum_object != nullptr; }

 protected:
  // Writes and reads the root record alone (classes call these first).
  void store_root(object_stream& stream);
  void load_root(object_stream& stream);
};

// The common parameter dialog: shows the values and answers the edited ones,
// or nothing when cancelled. The windows library installs a real dialog; the
// default takes the values unchanged (as an OK without edits).
using iq_parameter_dialog = std::function<std::optional<iq_dialog_values>(
    const std::string& caption, const std::string& description, const iq_dialog_values& values,
    const std::function<bool(const iq_dialog_values&)>& values_ok)>;
void set_iq_parameter_dialog(iq_parameter_dialog dialog);

// The window that edits the input objects of a quantity modally (input
// spectra, tables, the colour coordinate window ...), one per quantity type,
// found by the type a quantity shows itself as: the windows library installs
// them; a type without one shows nothing.
void set_iq_window_of_type(std::type_index type, std::function<void(integral_quantity&)> show);
void show_iq_window_of_type(std::type_index type, integral_quantity& q);
template <class Quantity>
void set_iq_window(std::function<void(Quantity&)> show) {
  set_iq_window_of_type(typeid(Quantity),
                        [show = std::move(show)](integral_quantity& q) { show(static_cast<Quantity&>(q)); });
}
template <class Quantity>
void show_iq_window(Quantity& q) {
  show_iq_window_of_type(typeid(Quantity), q);
}

// The climate dialog, run modally; true for OK. The windows library installs
// it; without one the dialog counts as cancelled.
class Ttemperature_settings_dialog;
using climate_dialog_runner = std::function<bool(Ttemperature_settings_dialog&)>;
void set_climate_dialog_runner(climate_dialog_runner runner);

// ---------------------------------------------------------------------------
// Factory
// ---------------------------------------------------------------------------

// A new quantity of a type name (compared exactly); none for an unknown name.
std::unique_ptr<integral_quantity> create_integral_quantity(const std::string& type_name);
// Every type name the factory accepts, and the entries of the type selection
// box (type names in groups separated by empty entries).
const std::vector<std::string>& integral_quantity_type_names();
const std::vector<std::string>& integral_quantity_type_selection();

// ---------------------------------------------------------------------------
// The list
// ---------------------------------------------------------------------------

class Tint_quant_list : public Tgeneric_vexor_object {
 public:
  Tint_quant_list();
  ~Tint_quant_list() override;

  integral_quantity_sources* the_spectra = nullptr;  // not owned
  std::unique_ptr<sprachen> sound_insulation_foils, sound_insulation_gases, sound_insulation_stacks;
  integral_quantity* last_created_object = nullptr;
  std::string climate_string, iso52022_climate_string;
  std::string climate_parameter_string, iso52022_climate_parameter_string;
  int global_window_tilt_angle = 90;

  std::vector<std::unique_ptr<integral_quantity>> the_list;
  int row_count = 2;  // header row + one per quantity, at least 2
  int grid_row = 0;   // selected row (1 = first quantity), 0 none
  std::vector<std::int32_t> col_widths{30, 100, 150, 120, 80, 60, 90, 70};

  int item_count() const { return static_cast<int>(the_list.size()); }
  integral_quantity* item(int i) const;

  // ----- factory and grid operations -----
  // Creates the quantity, inserts it before the selected row (or at the end)
  // and assigns the first spectrum; none after the warning for an unknown name.
  integral_quantity* new_item(const std::string& type_name);
  void edit_item();
  void delete_item();
  void duplicate_item();
  void clear();
  std::string column_name(int c) const;
  std::string row_name(int r) const;
  std::string cell_name(int r, int c) const;
  std::uint32_t cell_color(int r, int c) const;
  void gridSetEditText(int column, const std::string& text, int row);
  // Menu "Penalty shape" for the selected quantity.
  void edit_penalty_shape();
  // Computes every quantity while the configuration stays consistent.
  void Update1Click();

  // ----- fit, formulas and automation -----
  bool fit_target() const;
  // Never infinite or undefined: a quantity without a valid result, or whose
  // penalty cannot be evaluated, counts weight x no_result_penalty.
  float fit_deviation() const;
  static constexpr float no_result_penalty = 1.0e6f;
  bool evaluate_string(const std::string& object_name, const std::string& argument, float& number);
  float get_number_from_search_string(const std::string& search, bool& found) const;
  float value_of_int_quant(int index) const;
  void name_of_int_quant(int index, std::string& name) const;
  void export_values_to_workbook_vertical(workbook_service& workbook, const std::string& sheet, int start_row,
                                          int start_column) const;
  void export_names_to_workbook_vertical(workbook_service& workbook, const std::string& sheet, int start_row,
                                         int start_column) const;
  void update_functions_depending_on_spectrum(const iq_spectrum* spectrum, const integral_quantity* caller);
  void import_measured_sheet_resistance(float value);
  void set_window_tilt_angle(int angle);
  void temperature_settings(float new_ti, float new_ta, float new_hi, float new_he, float new_power,
                            float iso52022_new_ti, float iso52022_new_ta, float iso52022_new_hi,
                            float iso52022_new_he, float iso52022_new_power, bool celsius_flag);
  void get_temperature_settings(float& new_ti, float& new_ta, float& new_hi, float& new_he, float& new_power,
                                float& iso52022_new_ti, float& iso52022_new_ta, float& iso52022_new_hi,
                                float& iso52022_new_he, float& iso52022_new_power, bool& celsius_flag) const;
  // Menu "Window tilt angle": asks until an integer 0..180 is given; false
  // when the box was cancelled.
  bool edit_window_tilt_angle();
  // Menus "Climate" and "Climate settings": the climate dialog with the
  // current values in degrees Celsius; on OK with valid values they go to
  // the pane-temperature quantities. In every case the chosen climate names
  // and parameter texts are kept and shown in the pages' labels, and the
  // engine recalculates and redraws.
  void edit_climate();
  // Menu "Tables": the entries, and the colorimetric table of an entry
  // written into its sheet (titles in row 1, the rows from row 2).
  static const std::vector<std::string>& color_table_entries();
  static void write_color_table(workbook_service& workbook, int entry);
  // Checks one tilt-angle answer; the message when it is refused.
  static std::optional<int> tilt_angle_from_text(const std::string& text, std::string& message);

  void write_report(workbook_service* workbook, std::uint8_t mode) override;
  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;
  void store_action(int index, object_stream& stream);

 private:
  std::unique_ptr<integral_quantity> read_quantity(object_stream& stream);
  void adopt(integral_quantity& q);
};
