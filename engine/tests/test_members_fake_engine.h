/*
 * Stands in for the engine behind model_script_target and keeps everything in plain memory, so a
 * test can fill the lists, run members or script commands and then read the result back. Setters
 * and imports mostly change fields directly, while operations without a model here leave one line
 * of text in the log through note(). The log keeps the order of the calls, but calls that only
 * change a field do not appear in it. A fit is a flag that start_fit() raises and that either
 * stop_fit() or repeated fitting() queries lower again.
 */
#pragma once
// A stand-in engine for the member and script tests: plain lists of fit
// parameters, final numbers, optical functions, master parameters and
// spectra, and a log of every other operation called with its arguments.

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/text_routines.h"
#include "engine/script_commands.h"

struct fake_engine : model_script_target {
  // The best value and the factor are handed out separately and never multiplied here, so a caller
  // that wants the product has to form it.
  struct fit_par {
    std::string name;
    float best = 0, factor = 1;
    int decimals = 2;
  };
  // An aggregate filled by position as name, value, decimals. create_master_parameter() depends on
  // this order, so a new member belongs at the end.
  struct named_value {
    std::string name;
    float value = 0;
    int decimals = 3;
  };
  struct spectrum {
    // Not explicit, so a list of spectra can be written as plain captions, such as {"R", "T"}. The
    // pointer must not be null, because a std::string is built from it.
    spectrum(const char* c = "") : caption(c) {}
    std::string caption;
    // Both imports replace these values as a whole. Only import_measured_values() also sets the
    // range; a file import leaves minimum and maximum as they were.
    std::vector<float> measured;
    float minimum = 0, maximum = 0;
    std::string unit = "1/cm";
    std::vector<float> correction;
    float correction_min = 0, correction_max = 0;
  };

  std::vector<fit_par> fit_parameters;
  std::vector<named_value> finals, functions, masters;
  std::vector<spectrum> spectra;
  std::vector<std::string> log;
  std::string sample = "No sample ID", user = "nobody", configuration, fp_set, rate = "good";
  // The deviation stays at 0.5 until a test assigns another value; starting or ending a fit does
  // not touch it.
  float threshold = 0, x = 0, y = 0, z = 0, sheet_resistance = 0, deviation = 0.5f;
  int left = 0, top = 0, width = 0, height = 0, iterations = 0, updates = 0, plots = 0, bulk_mode = 0;
  bool visible = false, is_fitting = false, timer_on = false, shutdown = false, dialog_answer = true;
  // Runs once per fitting() query while a fit runs; ends it after that many queries.
  int fit_polls_left = 0;

  void note(const std::string& s) { log.push_back(s); }
  // Gives the floats in log entries their text. std::to_string would print 2.5 as "2.500000", so
  // expected log strings must follow this format instead.
  static std::string f(float v) { return general_number_text(v, 7); }

  void load_configuration_file(const std::string& n) override { configuration = n; }
  void set_main_window_left(int v) override { left = v; }
  void set_main_window_top(int v) override { top = v; }
  void set_main_window_width(int v) override { width = v; }
  void set_main_window_height(int v) override { height = v; }
  void show_main_window() override { visible = true; }
  void hide_main_window() override { visible = false; }
  void load_fit_parameter_set(const std::string& n) override { fp_set = n; }
  void set_fit_time_threshold_seconds(float s) override { threshold = s; }
  std::string sample_description() const override { return sample; }
  void set_sample_description(const std::string& t) override { sample = t; }
  void update_data() override { ++updates; }
  void update_plot() override { ++plots; }
  // Leaves fit_polls_left alone: a test that wants the fit to end by itself sets that count,
  // otherwise the fit runs until stop_fit(). Starting again during a fit just zeroes the
  // iterations.
  void start_fit() override {
    is_fitting = true;
    iterations = 0;
  }
  void stop_fit() override { is_fitting = false; }
  // With fit_polls_left at 3, two queries answer true and the third brings the count to 0, ends
  // the fit and answers false. Each query counts, so one more call in the tested code makes the
  // fit end earlier.
  bool fitting() const override {
    // The query is const in the interface but has to count down. The cast is valid only while the
    // engine object itself is not declared const.
    auto* self = const_cast<fake_engine*>(this);
    // The order of the conditions matters: the count drops only while a fit runs and is above
    // zero. Queries before the start use nothing up, and a count of 0 means no end by polling.
    if (self->is_fitting && self->fit_polls_left > 0 && --self->fit_polls_left == 0) {
      self->is_fitting = false;
      // Marks a fit that ended by polling; stop_fit() leaves the iterations unchanged, which is 0
      // after a plain start.
      self->iterations = 123;
    }
    return is_fitting;
  }
  float fit_deviation() override { return deviation; }
  int fit_iterations() const override { return iterations; }
  std::string rating() const override { return rate; }

  int no_fit_parameters() const override { return static_cast<int>(fit_parameters.size()); }
  // The indexed getters count from zero and use at(), so an index past the end throws
  // std::out_of_range. A negative one does too, since it converts to a huge unsigned position.
  std::string fit_parameter_display_name(int i) const override { return fit_parameters.at(i).name; }
  float fit_parameter_best_value(int i) const override { return fit_parameters.at(i).best; }
  float fit_parameter_factor(int i) const override { return fit_parameters.at(i).factor; }
  int fit_parameter_decimals(int i) const override { return fit_parameters.at(i).decimals; }
  // Stores the value as it comes, without dividing by the factor: setting 8 on a parameter with
  // factor 2 makes best 8, not 4.
  void set_fit_parameter_best_value(int i, float v) override { fit_parameters.at(i).best = v; }

  int no_final_numbers() const override { return static_cast<int>(finals.size()); }
  std::string final_number_name(int i) const override { return finals.at(i).name; }
  float final_number_value(int i) override { return finals.at(i).value; }
  int final_number_decimals(int i) const override { return finals.at(i).decimals; }
  int no_optical_functions() const override { return static_cast<int>(functions.size()); }
  std::string optical_function_name(int i) const override { return functions.at(i).name; }
  float optical_function_value(int i) override { return functions.at(i).value; }
  int optical_function_decimals(int i) const override { return functions.at(i).decimals; }

  int no_master_parameters() const override { return static_cast<int>(masters.size()); }
  std::string master_parameter_name(int i) const override { return masters.at(i).name; }
  float master_parameter_value(int i) const override { return masters.at(i).value; }
  int master_parameter_decimals(int i) const override { return masters.at(i).decimals; }
  // The value is stored before the entry is written, and a bad index throws before either, so a
  // log entry means the change took place.
  void set_master_parameter_value(int i, float v) override {
    masters.at(i).value = v;
    note("master " + masters.at(i).name + "=" + f(v));
  }
  // Leaves no log entry and accepts a name that already exists; value_from_name() then finds the
  // earlier one.
  void create_master_parameter(const std::string& n, float v, int d) override { masters.push_back({n, v, d}); }

  int no_spectra() const override { return static_cast<int>(spectra.size()); }
  std::string spectrum_caption(int i) const override { return spectra.at(i).caption; }
  // Reads "x y" lines; a missing file or one without data fails.
  bool import_measured_data(int i, const std::string& file, int format, std::string& error) override {
    std::ifstream in(file);
    if (!in) {
      error = "File not found";
      return false;
    }
    // Collected apart from the spectrum, so a file that fails leaves the earlier measured values
    // in place.
    std::vector<float> ys;
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream s(line);
      double a, b;
      // A line counts only if it starts with two numbers: "400 0.85" adds 0.85, a heading adds
      // nothing, and further columns are ignored. The x value is read just to reach y and is then
      // dropped.
      if (s >> a >> b) ys.push_back(static_cast<float>(b));
    }
    if (ys.empty()) {
      error = "No data";
      return false;
    }
    // The index is first used here, so with a missing or empty file a bad index gives false and an
    // error text rather than an exception.
    spectra.at(i).measured = ys;
    // The format plays no part in the reading above; it shows up only in the log, where a test can
    // check what was passed.
    note("import " + std::to_string(i) + " format " + std::to_string(format));
    return true;
  }
  void set_correction(int i, float mn, float mx, const std::vector<float>& v) override {
    auto& s = spectra.at(i);
    s.correction = v;
    s.correction_min = mn;
    s.correction_max = mx;
  }
  void import_measured_values(int i, float mn, float mx, const std::string& unit, const std::vector<float>& v) override {
    auto& s = spectra.at(i);
    s.measured = v;
    s.minimum = mn;
    s.maximum = mx;
    // An empty unit means keep the present one, which is "1/cm" for a new spectrum.
    if (!unit.empty()) s.unit = unit;
  }
  // Neither export writes a file; the log entry is the only trace, so a test must not look for
  // output on disk.
  void export_measured_data(int i, const std::string& file, int format) override {
    note("export measured " + std::to_string(i) + " " + file + " " + std::to_string(format));
  }
  void export_simulated_spectrum(int i, const std::string& file, int format) override {
    note("export simulated " + std::to_string(i) + " " + file + " " + std::to_string(format));
  }
  void import_measured_sheet_resistance(float v) override { sheet_resistance = v; }
  void read_quenta_halvar_spectra(int a, int b, const std::string& c, int d, int e) override {
    note("halvar " + std::to_string(a) + " " + std::to_string(b) + " " + c + " " + std::to_string(d) + " " +
         std::to_string(e));
  }
  bool automation_timer_is_on() const override { return timer_on; }
  void prepare_shutdown() override { shutdown = true; }
  void set_bulk_analysis_file_processing_mode(int m) override { bulk_mode = m; }
  void bulk_analysis_prepare_new_sample(const std::string& s) override { note("bulk sample " + s); }
  // The bars keep empty arguments visible: "a", "" and "c" are logged as "a||c".
  void bulk_analysis_start_remote_fit(const std::string& a, const std::string& b, const std::string& c) override {
    note("bulk start " + a + "|" + b + "|" + c);
  }
  void bulk_analysis_stop_remote_fit() override { note("bulk stop"); }

  // ----- script-only operations -----
  void global_start() override {
    note("global start");
    start_fit();
  }
  void global_stop() override {
    note("global stop");
    stop_fit();
  }
  void update_special_computations() override { note("special computations"); }
  void set_all_no_points(int n) override { note("points " + std::to_string(n)); }
  void delete_all_fit_parameters() override {
    fit_parameters.clear();
    note("delete all fit parameters");
  }
  // Adds nothing to fit_parameters, so no_fit_parameters() stays the same after it;
  // delete_all_fit_parameters() by contrast really empties the list.
  void create_fit_parameter(int a, int b, int c, int d, int e) override {
    note("create fit parameter " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
         std::to_string(d) + " " + std::to_string(e));
  }
  void create_fit_parameter_by_name(const std::string& a, const std::string& b, const std::string& c,
                                    const std::string& d, const std::string& e) override {
    note("create fit parameter by name " + a + "|" + b + "|" + c + "|" + d + "|" + e);
  }
  void parameter_variation() override { note("parameter variation"); }
  void repeat_parameter_variation() override { note("repeat parameter variation"); }
  // Text that reads as a number wins over a master parameter of the same name. An unknown name
  // gives 0, which a caller cannot tell from a parameter whose value is 0.
  float value_from_name(const std::string& t) override {
    float v = 0;
    if (number_from_string(t, v)) return v;
    auto lower = [](std::string s) {
      // The step through unsigned char is needed because std::tolower is undefined for negative
      // values, which a plain char can hold for non-ASCII bytes.
      for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return s;
    };
    for (auto& m : masters)
      if (lower(m.name) == lower(t)) return m.value;
    return 0;
  }
  // The answer comes from dialog_answer, which a test sets to false to play a cancelled dialog;
  // the sample text itself is not changed.
  bool edit_sample_description() override {
    note("sample dialog");
    return dialog_answer;
  }
  void set_sample_position_x(float v) override { x = v; }
  void set_sample_position_y(float v) override { y = v; }
  void set_sample_position_z(float v) override { z = v; }
  void sample_description_has_changed() override { note("sample changed"); }
  // The device names are compared exactly, including case. Any other name gives -1, so a wrongly
  // passed name shows in the result.
  float traverse_position(const std::string& d) override { return d == "Traverse A" ? 42.5f : -1.0f; }
  float table_position_x(const std::string& d) override { return d == "Table" ? 1.5f : -1.0f; }
  float table_position_y(const std::string& d) override { return d == "Table" ? 2.5f : -1.0f; }
  void increase_sample_index() override { note("increase sample index"); }
  void reset_sample_index() override { note("reset sample index"); }
  std::string username() const override { return user; }
  void set_username(const std::string& n) override { user = n; }
  void rename_material_by_index(int p, const std::string& n) override {
    note("rename material " + std::to_string(p) + " " + n);
  }
  void rename_material_dialog(int p) override { note("rename material dialog " + std::to_string(p)); }
  void select_material_from_database() override { note("select material from database"); }
  void save_material_to_database(int r) override { note("save material to database " + std::to_string(r)); }
  void update_database_lists() override { note("update database lists"); }
  void append_material_data_to_excel_file(const std::string& m, const std::string& file) override {
    note("append material " + m + " " + file);
  }
  void assign_layer_stack_to_spectrum_simulation(const std::string& s, const std::string& sp) override {
    note("assign " + s + "|" + sp);
  }
  void assign_selected_database_material_to_layer(int s, int l) override {
    note("assign database material " + std::to_string(s) + " " + std::to_string(l));
  }
  void show_pane_wizard(int s, int l) override { note("pane wizard " + std::to_string(s) + " " + std::to_string(l)); }
  void import_pane_wizard_spectra_from_window_text_file(int s, int r) override {
    note("pane wizard import " + std::to_string(s) + " " + std::to_string(r));
  }
  void generate_new_substrate(const std::string& a, const std::string& b, const std::string& c, const std::string& d,
                              const std::string& e, const std::string& g, const std::string& h) override {
    note("substrate " + a + "|" + b + "|" + c + "|" + d + "|" + e + "|" + g + "|" + h);
  }
  void generate_new_substrate_correction_range(const std::string& a, const std::string& b) override {
    note("substrate range " + a + "|" + b);
  }
  void generate_new_substrate_reset_correction_range() override { note("substrate reset range"); }
  void set_emissivity(const std::string& s, int p, float v) override {
    note("emissivity " + s + " " + std::to_string(p) + " " + f(v));
  }
  void flip_measured_and_target_spectra() override { note("flip"); }
  void save_simulated_as_measured_spectra() override { note("simulated as measured"); }
  void save_simulated_as_target_spectra() override { note("simulated as target"); }
  void store_angle_dependent_reference(const std::string& s, int c, float a, float b, float d) override {
    note("store reference " + s + " " + std::to_string(c) + " " + f(a) + " " + f(b) + " " + f(d));
  }
  void load_angle_dependent_reference(const std::string& s, int c, float a, float b, float d) override {
    note("load reference " + s + " " + std::to_string(c) + " " + f(a) + " " + f(b) + " " + f(d));
  }
  void edit_climate() override { note("edit climate"); }
  void edit_window_tilt_angle() override { note("edit window tilt angle"); }
};
