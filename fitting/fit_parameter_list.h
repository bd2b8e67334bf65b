#pragma once
// The fit parameter list of a configuration ("Fit parameter list", window
// "Fit parameters"). It owns its fit parameters in grid order, binds each to
// its source by kind and position, edits them in its grid, stores them in
// the configuration, prepares and evaluates the formulas of formula-driven
// parameters, and gives the fit thread, scripts and automation access by
// position and by name. Grid fits (grid_fit.cpp), pre-fit sets
// (prefit_sets.cpp) and confidence intervals (confidence_intervals.cpp) are
// operations of this class too.
//
// Stored record (after the list's object root part):
//   column widths int32 each (from 2.13) | item count int16
//   | per item: kind, object index, sub index, third index (-1), parameter
//     number as int32, then the fit parameter's record
//   | pre-fit settings (above 3.88: use flag byte, n int32, m int32, n sets of
//     m Singles, m stream strings; above 4.85: include-current flag byte)
// Loading is all or nothing: a stream that ends early or holds counts beyond
// its size leaves the list as it was.
//
// Positions of the value accessors count from 0; grid rows from 1.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/engine_services.h"
#include "core/generic_list.h"
#include "fitting/fit_parameter.h"

class fit_engine_services;
class fit_source_lists;

inline constexpr long double gate_prefit_sets = 3.88L;
inline constexpr long double gate_prefit_include_current = 4.85L;

// While a fit runs its worker reads and sets the fit parameters: they are
// neither deleted nor read over then.
inline constexpr const char* fit_runs_message =
    "The fit parameters cannot be changed while a fit runs. Stop the fit first!";

inline constexpr const char* prefit_old_generation_message =
    "You are going to save the configuration in a format which does not suupport saving of pre-fit "
    "sets.\n\rThe configuration may not work properly if re-loaded.\n\r\n\rYou must save using version 3.88 or "
    "higher to store pre-fit sets.";

// Keys of the grid's variation column.
enum class fit_grid_key { ctrl_h, ctrl_d, f4, f5 };

class Tfit_parameter_list : public Tgeneric_list, public fit_parameter_list_services {
 public:
  explicit Tfit_parameter_list(fit_engine_services* boss = nullptr);
  ~Tfit_parameter_list() override;

  fit_engine_services* the_boss = nullptr;  // owner; recalculation and deviation
  fit_source_lists* sources() const;

  // ----- items -----
  std::vector<std::unique_ptr<fit_parameter>> items;
  int no_fit_parameters() const { return static_cast<int>(items.size()); }
  // Item at a 0-based position, or none.
  fit_parameter* item(int i) const;

  // ----- binding -----
  // Creates, appends and binds a fit parameter (positions from 0).
  fit_parameter* new_fit_parameter(std::int32_t kind, std::int32_t object_index, std::int32_t sub_index,
                                   std::int32_t third_index, std::int32_t parameter_number);
  // Binds an item; an object that is not found makes the kind -2 (invalid).
  void activate_fit_parameter(fit_parameter& item, std::int32_t kind, std::int32_t object_index,
                              std::int32_t sub_index, std::int32_t third_index, std::int32_t parameter_number);
  // The checked binding of the selection dialog and of configuration loading.
  void set_dialog_fit_parameter(fit_parameter& item, std::int32_t kind, std::int32_t object_index,
                                std::int32_t sub_index, std::int32_t third_index, std::int32_t parameter_number);
  // Positions of an item's references; kinds -1 and -2 leave the outputs.
  void fit_parameter_pointer_to_numbers(const fit_parameter& item, std::int32_t& third_index,
                                        std::int32_t& sub_index, std::int32_t& object_index) const;
  // The binding as stored (parameter number counted as the files count it).
  fit_parameter_binding stored_binding(const fit_parameter& item) const;

  // ----- value access (from 0) -----
  std::string fit_parameter_name(int i) const;
  float fit_parameter_value(int i) override;  // factor x best_value; 0 out of range
  // Takes a value on the scale fit_parameter_value shows (divided by the
  // factor) and sends it; ignored out of range.
  void set_fit_parameter_value_by_index(int i, float v);
  // "var mode, low limit, high limit" (comma-separated) for the parameter
  // added last; an item that is no number leaves that setting.
  void apply_fit_option_to_last_fitparameter(const std::string& option);
  float get_number_from_search_string(const std::string& text, bool& found) const;
  void get_values_from_sources();
  void save_test_as_best();
  void update_list();
  void update();
  bool delete_ok(vexor_object& object) override;
  bool delete_ok_pointer(const void* object) const;
  void write_report(workbook_service* workbook, std::uint8_t mode) override;

  // ----- formulas -----
  void prepare_formulas() override;
  void compute_slaves() override;

  // ----- grid -----
  std::string column_name(int c) override;
  std::string row_name(int r) override;
  std::string cell_name(int r, int c) override;
  colour_value cell_color(int r, int c) override;
  void gridSetEditText(int col, int row, const std::string& text) override;
  // A key in the grid at (column, row); true when it changed a var mode.
  bool grid_key(fit_grid_key key, int col, int row, bool cell_editor_open = false);
  vexor_object* new_item(const std::string& /*type_name*/) override { return nullptr; }
  void edit_item() override {}
  // Refused (fit_runs_message) while a fit runs, as are delete_all and load_config.
  void delete_item() override;
  void delete_item_no_question() override { delete_item(); }
  void clear() override;
  // "All": deletes every item, then update.
  void delete_all();
  int list_view_no_rows() override { return no_fit_parameters(); }
  int list_view_no_columns() override { return 2; }
  void list_view_header(int c, std::string& text) override;
  void list_view_content(int r, int c, std::string& text) override;
  float list_view_column_offset_fraction(int c) override { return c <= 1 ? 0.0f : 0.6f; }
  float list_view_column_width_fraction(int c) override { return c <= 1 ? 0.6f : 0.4f; }

  // ----- menu commands -----
  void freeze_all();
  void set_all_to_downhill_simplex();
  void set_all_to_honey_mode();
  void limits_from_sliders();
  void slider_of_selected_row();
  // Asks for the honey-mode mobility of the selected row.
  void honey_mode_mobility_of_selected_row();
  void show_original_parameter_name();

  // ----- parameter selection (parameter_selection.cpp) -----
  std::string active_material;
  std::string active_material_oscillator_name;
  std::int32_t active_material_oscillator_index = 0;
  // The lines of the fit parameter selector, in its order; parameter lines
  // name the binding they create.
  struct selector_line {
    std::string text;
    bool is_parameter = false;
    std::int32_t kind = -1, object_index = -1, sub_index = -1, parameter = 0;
  };
  std::vector<selector_line> fp_selector_lines();
  // After the selector closed with OK: every selected parameter line makes a
  // new fit parameter, or, with an item given (binding mode), binds that
  // item (the last selected line wins; none selected keeps its binding).
  void apply_fp_selector_selection(const std::vector<selector_line>& lines, const std::vector<int>& selected,
                                   fit_parameter* binding_item = nullptr);
  void set_level_1_parameters();
  void get_level_1_parameters();
  void get_level_1_parameters_of_material_by_index(int material_position);
  // "term position,-1,parameter number" of a material's level 1.
  void generate_material_fitparameter(const std::string& text, int material_position);
  // Input box "Active material".
  void set_active_material_dialog();
  void active_material_select_all_parameters();
  void active_material_select_oscillators();
  void active_material_select_oscillator_strengths();
  void active_material_select_oscillator_damping_constants();
  void active_material_set_default_names();
  void active_material_sort();
  void active_material_remove_weak_oscillators(float threshold);
  // Name of the active material's oscillator at a spectral position
  // (remembered with its index); empty without one.
  std::string oscillator_name(float position, spec_unit_type unit);
  // Script commands to "fit parameter list"; true for that object name.
  bool object_command(const std::string& object_name, const std::string& command) override;

  // ----- value files (fit_parameter_list_files.cpp) -----
  // "Export values to fpv file" and "Import values from fpv file": the file
  // dialogs, then the file; a file that cannot be written or read says so
  // and changes nothing. After an import the list runs update.
  void fpv_export_dialog();
  void fpv_import_dialog();
  bool fpv_export_to(const std::string& file_name);
  bool fpv_import_from(const std::string& file_name);
  // The owner's JSON exchange (set by the engine main window; it throws
  // std::runtime_error with the reason when the file cannot be used).
  std::function<void()> json_export_fit_parameters, json_import_fit_parameters;
  // "Export to JSON file" and "Import values from JSON file"; without an
  // owner that offers them they say that they are not available. After an
  // import the list runs update.
  void json_export();
  void json_import();

  // ----- persistence -----
  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;

  // Whether the owner's fit runs now.
  bool fit_runs() const;

  // ----- grid fits (grid_fit.cpp) -----
  bool gridfit_multidimensional = false;
  bool gridfit_export_to_file = false;
  std::string gridfit_filename;
  std::int32_t user_defined_number_of_grid_points = 200;
  std::vector<float> gridfit_min, gridfit_delta;
  std::vector<std::int32_t> gridfit_n, indices, winner, fitparameter_index, gridfit_divisor;
  // Number of grid points of an item's var mode (0 for modes without a grid).
  int grid_points_of_mode(std::int32_t var_mode) const;
  void fit_the_grid(int number_of_points);
  // Returns the number of model evaluations made.
  int do_all_grid_fits();
  // The engine's one-parameter scan on its grid_test inputs; returns the
  // number of evaluations.
  int grid_test();

  // ----- pre-fit sets (prefit_sets.cpp) -----
  bool prefit_use_in_fit = false;
  bool prefit_include_current_parameters = false;
  std::int32_t no_prefit_sets = 0;
  std::int32_t no_prefit_set_parameters = 0;
  std::int32_t best_prefit_set_index = 0;
  std::int32_t prefit_set_index = 0;
  std::vector<std::vector<float>> prefit_set_parameter_value;  // [0..n][0..m-1]
  std::vector<std::string> prefit_set_parameter_name;
  std::string prefit_caption = "Pre-fit set (0/0)";
  void prefit();
  void get_prefit_values();
  bool check_prefit_names();
  void prefit_set_new();
  void prefit_set_delete();
  void prefit_set_next();
  void prefit_set_previous();
  void update_prefit_text();
  void store_prefit_settings_to_stream(object_stream& stream) const;
  void load_prefit_settings_from_stream(object_stream& stream);

  // ----- confidence intervals (confidence_intervals.cpp) -----
  // For the fit parameter at the 1-based row; poll_ms: how often the wait
  // for a re-fit looks at the fit state.
  void find_confidence_interval(int row, unsigned poll_ms = 500);

 private:
  void sync_rows();
  float evaluate_point();  // update_data and fit_deviation of the owner
  friend struct grid_fit_access;
};
