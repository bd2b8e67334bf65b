#pragma once
// The members through which clients drive an engine (the inline station,
// driving engines, view elements that show another engine), the engine's
// 1-based accessors and its by-name operations on fit and master
// parameters and spectra.
//
// The members and operations act on `engine_operations`: the small set of
// primitives that the engine main window offers on its lists (0-based
// positions, always in range when called from here). The engine program
// registers the members with register_automation_members on an
// engine_operations object that forwards to its main window; tests do the
// same on stand-ins.
//
// Failures reported to the caller (an error reply of the call): an import
// into a spectrum that does not exist, a measured-data file that cannot be
// read, and arrays whose length disagrees with the number of points. Such a
// call changes nothing. Other names not found and indexes out of range give
// the neutral answers of the accessors ("" / "---" / 0) or do nothing.

#include <string>
#include <vector>

class automation_server;

class engine_operations {
 public:
  virtual ~engine_operations() = default;

  // ----- configuration and window -----
  virtual void load_configuration_file(const std::string& file_name) = 0;
  virtual void set_main_window_left(int v) = 0;
  virtual void set_main_window_top(int v) = 0;
  virtual void set_main_window_width(int v) = 0;
  virtual void set_main_window_height(int v) = 0;
  virtual void show_main_window() = 0;
  virtual void hide_main_window() = 0;
  // Loads a fit parameter set file (refused during a fit).
  virtual void load_fit_parameter_set(const std::string& file_name) = 0;
  virtual void set_fit_time_threshold_seconds(float seconds) = 0;
  virtual std::string sample_description() const = 0;
  virtual void set_sample_description(const std::string& text) = 0;

  // ----- recalculation and fit -----
  virtual void update_data() = 0;
  virtual void update_plot() = 0;
  virtual void start_fit() = 0;  // `start`: no pre-fit script, no parameter sets
  virtual void stop_fit() = 0;
  virtual bool fitting() const = 0;
  virtual float fit_deviation() = 0;
  virtual int fit_iterations() const = 0;
  virtual std::string rating() const = 0;

  // ----- fit parameters (0-based) -----
  virtual int no_fit_parameters() const = 0;
  // The list's name column.
  virtual std::string fit_parameter_display_name(int i) const = 0;
  virtual float fit_parameter_best_value(int i) const = 0;
  virtual float fit_parameter_factor(int i) const = 0;
  virtual int fit_parameter_decimals(int i) const = 0;
  // best value := v and sent to the parameter's source object (no recalculation).
  virtual void set_fit_parameter_best_value(int i, float v) = 0;

  // ----- final numbers and optical functions (0-based) -----
  virtual int no_final_numbers() const = 0;
  virtual std::string final_number_name(int i) const = 0;
  virtual float final_number_value(int i) = 0;
  virtual int final_number_decimals(int i) const = 0;
  virtual int no_optical_functions() const = 0;
  virtual std::string optical_function_name(int i) const = 0;
  virtual float optical_function_value(int i) = 0;
  virtual int optical_function_decimals(int i) const = 0;

  // ----- master parameters (0-based) -----
  virtual int no_master_parameters() const = 0;
  virtual std::string master_parameter_name(int i) const = 0;
  virtual float master_parameter_value(int i) const = 0;
  virtual int master_parameter_decimals(int i) const = 0;
  virtual void set_master_parameter_value(int i, float v) = 0;
  virtual void create_master_parameter(const std::string& name, float value, int decimals) = 0;

  // ----- spectra (0-based) -----
  virtual int no_spectra() const = 0;
  virtual std::string spectrum_caption(int i) const = 0;
  // Imports a measured-data file with the import dialog's filter index,
  // then runs the spectrum's after-import action. False with the reason
  // when the file cannot be read; the measured data are unchanged then.
  virtual bool import_measured_data(int i, const std::string& file_name, int format, std::string& error) = 0;
  // The reference (correction) data take min, max and the values.
  virtual void set_correction(int i, float minimum, float maximum, const std::vector<float>& values) = 0;
  // The measured data take the values on the range (an empty unit keeps the unit).
  virtual void import_measured_values(int i, float minimum, float maximum, const std::string& unit,
                                      const std::vector<float>& values) = 0;
  // Exports measured or simulated data (format 1 standard text, 2 x-y
  // columns, 4 SPC) to the full file name.
  virtual void export_measured_data(int i, const std::string& file_name, int format) = 0;
  virtual void export_simulated_spectrum(int i, const std::string& file_name, int format) = 0;

  // ----- others -----
  virtual void import_measured_sheet_resistance(float value) = 0;
  // An engine that cannot read the production table throws automation_error.
  virtual void read_quenta_halvar_spectra(int a, int b, const std::string& c, int d, int e) = 0;
  virtual bool automation_timer_is_on() const = 0;
  // Ends the process cleanly soon after the call has been answered, without
  // the close question.
  virtual void prepare_shutdown() = 0;
  virtual void set_bulk_analysis_file_processing_mode(int mode) = 0;
  virtual void bulk_analysis_prepare_new_sample(const std::string& sample) = 0;
  // An engine that cannot fit for a driving engine throws automation_error.
  virtual void bulk_analysis_start_remote_fit(const std::string& root, const std::string& sample,
                                              const std::string& method) = 0;
  virtual void bulk_analysis_stop_remote_fit() = 0;
};

// ---- accessors (i from 1; neutral values out of range) ----
float fit_parameter_value(engine_operations& e, int i);   // factor x best value; 0.0
float fitparameter(engine_operations& e, int i);          // best value; 0.0
std::string fitparameter_name(engine_operations& e, int i);  // ""
int fitparameter_decimals(engine_operations& e, int i);   // 0
float final_number_value(engine_operations& e, int i);    // 0.0
std::string final_number_name(engine_operations& e, int i);  // "---"
int final_number_decimals(engine_operations& e, int i);   // 0
float optical_function(engine_operations& e, int i);      // 0.0
std::string optical_function_name(engine_operations& e, int i);  // ""
int optical_function_decimals(engine_operations& e, int i);  // 0

// ---- by-name operations (parameter names without regard to case, first match) ----
bool get_fit_parameter_by_name(engine_operations& e, const std::string& name, float& value, int& decimals);
bool set_fit_parameter_by_name(engine_operations& e, const std::string& name, float value);
bool get_master_parameter_by_name(engine_operations& e, const std::string& name, float& value, int& decimals);
bool set_master_parameter_by_name(engine_operations& e, const std::string& name, float value);
bool create_master_parameter_by_name(engine_operations& e, const std::string& name, float value, int decimals);
// Steps the master parameter from start to end in round(steps) steps, with a
// recalculation, a redraw and a 25 ms wait after each; true when it exists.
bool move_master_parameter_by_name(engine_operations& e, const std::string& name, float start, float end,
                                   float steps);
// Input box for a new value, asked again until it reads as a number; a
// cancelled box keeps the value. Unknown names are reported.
void edit_fit_parameter(engine_operations& e, const std::string& name);
void edit_master_parameter(engine_operations& e, const std::string& name);

// ---- spectra by caption (compared exactly) ----
// 0-based position of the first spectrum with that caption, -1 when none.
int spectrum_by_caption(engine_operations& e, const std::string& caption);
// Exports: format 1 writes name + ".std", 2 name + ".xy", 4 name + ".spc";
// other formats and unknown spectra do nothing. The _2 form uses the file
// name unchanged.
void export_measurement(engine_operations& e, int i, const std::string& file_without_extension, int format);
void export_measurement_by_name(engine_operations& e, const std::string& name,
                                const std::string& file_without_extension, int format);
void export_simulated_spectrum(engine_operations& e, int i, const std::string& file_without_extension, int format);
void export_simulated_spectrum_by_name(engine_operations& e, const std::string& name,
                                       const std::string& file_without_extension, int format);
void export_simulated_spectrum_by_name_2(engine_operations& e, const std::string& name,
                                         const std::string& file_name, int format);
// Throw automation_error (nothing changed) for an unknown spectrum, an
// unreadable file or a values array shorter than n / not of n points.
void import_measurement_by_name(engine_operations& e, const std::string& name, const std::string& file_name,
                                int format);
void set_correction_by_name(engine_operations& e, const std::string& name, float minimum, float maximum, int n,
                            const std::vector<double>& values);
void import_measured_spectrum_via_variant(engine_operations& e, int spectrum, float minimum, float maximum, int n,
                                          const std::string& unit, const std::vector<double>& values);

// Registers every member on the server; the operations object must outlive
// the server's use of it.
void register_automation_members(automation_server& server, engine_operations& engine);
