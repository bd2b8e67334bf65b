#pragma once
// The engine main window as the automation members, the script commands,
// the automation timer and the fit parameter operations see it: one adapter
// that forwards every primitive to TVEXOR_98_main (positions from 0 here,
// always in range when called from the members and commands).
//
// The main window owns one adapter (automation_target()); the engine
// program registers the members on its automation server with
// register_engine_automation_members.

#include <string>
#include <vector>

#include "engine/automation_timer.h"
#include "engine/fit_parameter_json.h"
#include "engine/script_commands.h"

class TVEXOR_98_main;
class automation_server;
class TSpectrum_simulation;

class engine_automation_adapter : public model_script_target,
                                  public automation_step_target,
                                  public fit_parameter_sources {
 public:
  explicit engine_automation_adapter(TVEXOR_98_main& main) : m_(main) {}

  // ----- engine_operations: configuration and window -----
  // A configuration that does not load is an error of the call
  // (automation_error with the reason); the open configuration stays.
  void load_configuration_file(const std::string& file_name) override;
  void set_main_window_left(int v) override;
  void set_main_window_top(int v) override;
  void set_main_window_width(int v) override;
  void set_main_window_height(int v) override;
  void show_main_window() override;
  void hide_main_window() override;
  // Refused during a fit, and a file that does not load: automation_error.
  void load_fit_parameter_set(const std::string& file_name) override;
  void set_fit_time_threshold_seconds(float seconds) override;
  std::string sample_description() const override;
  void set_sample_description(const std::string& text) override;

  // ----- recalculation and fit -----
  void update_data() override;
  void update_plot() override;
  void start_fit() override;
  void stop_fit() override;
  bool fitting() const override;
  float fit_deviation() override;
  int fit_iterations() const override;
  std::string rating() const override;

  // ----- fit parameters, final numbers, optical functions, masters -----
  int no_fit_parameters() const override;
  std::string fit_parameter_display_name(int i) const override;
  float fit_parameter_best_value(int i) const override;
  float fit_parameter_factor(int i) const override;
  int fit_parameter_decimals(int i) const override;
  void set_fit_parameter_best_value(int i, float v) override;
  int no_final_numbers() const override;
  std::string final_number_name(int i) const override;
  float final_number_value(int i) override;
  int final_number_decimals(int i) const override;
  int no_optical_functions() const override;
  std::string optical_function_name(int i) const override;
  float optical_function_value(int i) override;
  int optical_function_decimals(int i) const override;
  int no_master_parameters() const override;
  std::string master_parameter_name(int i) const override;
  float master_parameter_value(int i) const override;
  int master_parameter_decimals(int i) const override;
  void set_master_parameter_value(int i, float v) override;
  void create_master_parameter(const std::string& name, float value, int decimals) override;

  // ----- spectra -----
  int no_spectra() const override;
  std::string spectrum_caption(int i) const override;
  // Reads the file first; only a file that reads changes the measured data.
  bool import_measured_data(int i, const std::string& file_name, int format, std::string& error) override;
  void set_correction(int i, float minimum, float maximum, const std::vector<float>& values) override;
  void import_measured_values(int i, float minimum, float maximum, const std::string& unit,
                              const std::vector<float>& values) override;
  void export_measured_data(int i, const std::string& file_name, int format) override;
  void export_simulated_spectrum(int i, const std::string& file_name, int format) override;

  // ----- others -----
  void import_measured_sheet_resistance(float value) override;
  void read_quenta_halvar_spectra(int a, int b, const std::string& c, int d, int e) override;
  bool automation_timer_is_on() const override;
  // Ends the further instances and the fit, and ends the process without
  // the close question once the reply is out (the event loop is quit).
  void prepare_shutdown() override;
  void set_bulk_analysis_file_processing_mode(int mode) override;
  void bulk_analysis_prepare_new_sample(const std::string& sample) override;
  void bulk_analysis_start_remote_fit(const std::string& root, const std::string& sample,
                                      const std::string& method) override;
  void bulk_analysis_stop_remote_fit() override;

  // ----- model_script_target -----
  void global_start() override;
  void global_stop() override;
  void update_special_computations() override;
  void set_all_no_points(int n) override;
  void delete_all_fit_parameters() override;
  void create_fit_parameter(int list, int object, int subobject, int subsubobject, int parameter) override;
  void create_fit_parameter_by_name(const std::string& list, const std::string& object,
                                    const std::string& subobject, const std::string& subsubobject,
                                    const std::string& parameter) override;
  void parameter_variation() override;
  void repeat_parameter_variation() override;
  float value_from_name(const std::string& text) override;
  bool edit_sample_description() override;
  void set_sample_position_x(float v) override;
  void set_sample_position_y(float v) override;
  void set_sample_position_z(float v) override;
  void sample_description_has_changed() override;
  float traverse_position(const std::string& device) override;
  float table_position_x(const std::string& device) override;
  float table_position_y(const std::string& device) override;
  void increase_sample_index() override;
  void reset_sample_index() override;
  std::string username() const override;
  void set_username(const std::string& name) override;
  void rename_material_by_index(int position, const std::string& new_name) override;
  void rename_material_dialog(int position) override;
  void select_material_from_database() override;
  void save_material_to_database(int grid_row) override;
  void update_database_lists() override;
  void append_material_data_to_excel_file(const std::string& material, const std::string& file) override;
  void assign_layer_stack_to_spectrum_simulation(const std::string& stack, const std::string& spectrum) override;
  void assign_selected_database_material_to_layer(int stack_index, int layer_index) override;
  void show_pane_wizard(int stack_number, int layer_index) override;
  void import_pane_wizard_spectra_from_window_text_file(int stack_number, int layer_row) override;
  void generate_new_substrate(const std::string& reflectance, const std::string& transmittance,
                              const std::string& thickness, const std::string& minimum, const std::string& maximum,
                              const std::string& points, const std::string& unit) override;
  void generate_new_substrate_correction_range(const std::string& minimum, const std::string& maximum) override;
  void generate_new_substrate_reset_correction_range() override;
  void set_emissivity(const std::string& spectrum, int position, float value) override;
  void flip_measured_and_target_spectra() override;
  void save_simulated_as_measured_spectra() override;
  void save_simulated_as_target_spectra() override;
  void store_angle_dependent_reference(const std::string& spectrometer, int channel, float p1, float p2,
                                       float p3) override;
  void load_angle_dependent_reference(const std::string& spectrometer, int channel, float p1, float p2,
                                      float p3) override;
  void edit_climate() override;
  void edit_window_tilt_angle() override;

  // ----- automation_step_target -----
  void acquire_spectra() override;
  // Every device of the list takes its dark (reference) spectrum; nothing
  // while a global fit runs.
  void acquire_dark_spectra();
  void acquire_reference_spectra();
  void spectra_automation_step(std::int32_t time_ms, std::int32_t step, const std::string& date_time) override;
  void views_automation_step(std::int32_t time_ms, std::int32_t step, const std::string& date_time) override;
  void execute_triggers() override;
  workbook_service* workbook() override;
  // The integral quantity list (the designer's).
  int no_integral_quantities() override;
  std::string integral_quantity_name(int i) override;
  std::string integral_quantity_text(int i) override;
  float integral_quantity_value(int i) override;

  // ----- fit_parameter_sources -----
  int no_materials() override;
  material_class material_kind(int position) override;
  int no_terms(int position) override;
  int material_position_by_name(const std::string& name) override;
  int term_position_by_name(int position, const std::string& term_name) override;
  int term_parameter_index_by_name(int position, int term, const std::string& parameter_name) override;
  int no_stacks() override;
  int no_layers(int stack) override;
  int layer_running_index(int stack, int layer) override;
  int no_spectra() override { return static_cast<const engine_automation_adapter*>(this)->no_spectra(); }
  int no_master_parameters() override {
    return static_cast<const engine_automation_adapter*>(this)->no_master_parameters();
  }
  void new_fit_parameter(int mode, int obj, int subobj, int subsubobj, int parameter) override;
  void repaint_fit_parameter_grid() override;
  bool object_command(const std::string& object_name, const std::string& command) override;
  void apply_fit_option_to_last_fitparameter(const std::string& option) override;
  int no_fit_parameters() override { return static_cast<const engine_automation_adapter*>(this)->no_fit_parameters(); }
  std::string fit_parameter_name(int i) override;
  float fit_parameter_value(int i) override;
  void set_fit_parameter_value_by_index(int i, float value) override;

 private:
  TSpectrum_simulation* spectrum(int i) const;
  TVEXOR_98_main& m_;
};

// Registers every member of the engine on the server; the main window must
// outlive the server's use of it.
void register_engine_automation_members(automation_server& server, TVEXOR_98_main& main);
