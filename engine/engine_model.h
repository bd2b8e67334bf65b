#pragma once
// The engine main window TVEXOR_98_main: the owner of every object list of
// one configuration, the formula evaluator's function server, the target of
// automation calls and the object all model objects reach through their
// owner chain. This is its model; it runs without any window (the hidden
// engine). A window shows it later and reads the label texts kept here.
//
// The lists live in one `configuration_lists` set. Loading a configuration
// reads into a new set (and a copy of the settings) and swaps it in only
// when the whole file was read, so a refused file leaves the open
// configuration as it was.
//
// Fit control: `start` runs the fit thread (fitting/fit_action.h), `stop`
// asks it to end, `global_start` runs the pre-fit script and the fit
// parameter sets one after the other; the fit-parameter-set timer is a tick
// operation (fp_set_timer_tick) that the program calls every
// fp_set_timer_interval ms while fp_set_timer_enabled is set.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_access.h"
#include "core/object_edits.h"
#include "core/equation.h"
#include "core/form_object.h"
#include "engine/configuration_globals.h"
#include "engine/configuration_lists.h"
#include "engine/engine_settings.h"
#include "engine/spectrum_context_bridge.h"
#include "fitting/parameter_variation.h"
#include "fitting/fit_engine_services.h"
#include "integral_quantities/integral_quantities.h"
#include "simulation/rtatr_spectrum.h"
#include "views/report_window.h"
#include "views/button_views.h"
#include "views/stack_views.h"
#include "views/view_element.h"

class Tlayer_controller;
class vexor_batch_fit;
class iq_spectrum;
class integral_quantity;
class fit_controller;
class automation_client;
class automation_timer;
class engine_automation_adapter;
class script_interpreter;
class engine_script_operations;

// The ProgID of the engine's own automation class (the designer's is
// "quor.colors", designer_model.h).
inline constexpr const char* engine_progid = "vexor.application";

class Tconfig_db_access;
class engine_customer_forms;

class TVEXOR_98_main : public Tgeneric_vexor_object,
                       public engine_main_window,
                       public fit_engine_services,
                       public view_engine,
                       public view_button_engine,
                       public view_stack_engine,
                       public report_window_owner,
                       public engine_spectrum_context_bridge,
                       public special_computation_engine,
                       public engine_settings,
                       public configuration_lists,
                       public object_edit_listener {
 public:
  using engine_settings::sample_description;
  using engine_settings::measurement_series_product;
  using engine_settings::measurement_series_sample;
  using engine_settings::measurement_series_n;
  using engine_settings::measurement_series_count;

  // The designer variant passes its signature before the start-up runs.
  explicit TVEXOR_98_main(int quor_signature = 0);
  ~TVEXOR_98_main() override;

  // ----- start-up (FormCreate step 11): the command line -----
  // "-Embedding" first: nothing is loaded and the window stays hidden;
  // otherwise the arguments joined by blanks name a vx2/vx98 file; without
  // arguments "start.vx2" of the program folder. Returns false only for a
  // named file that does not exist ("File doesn´t exist!").
  virtual bool process_command_line(const std::vector<std::string>& arguments);
  bool embedded = false;  // started by automation: hidden and unattended

  // ----- program-wide state this window keeps -----
  int quor_signature = 0;
  bool busy_computing = false;
  bool global_fitting = false;
  bool ole_update_in_progress = false;
  fit_state fit;  // `fitting`, the clock and the counts of the running fit
  float last_file_object_version = 0.0f;
  float sample_position_x = 0.0f, sample_position_y = 0.0f, sample_position_z = 0.0f;
  std::string path_for_automatic_spectrum_export, path_for_automatic_substrate_update;
  // Positions of the last customer file read through the position dialog.
  std::string ostrand_last_file;
  std::int32_t ostrand_no_positions = 0, ostrand_first_position_column = 0;
  std::vector<std::int32_t> ostrand_positions;
  bool quenta_51_path_search = true;  // the pane-id extraction asks for its folder
  // Pointwise n,k fit (not stored; the material is one of the material list).
  float pointwise_fit_min = 500, pointwise_fit_max = 2500;
  std::int32_t pointwise_fit_np = 11, pointwise_fit_grid_n = 10, pointwise_fit_grid_k = 10;
  std::uint8_t pointwise_fit_unit = 1;
  bool pointwise_fit_grid = true, pointwise_fit_incl_nb = true;
  vexor_object* pointwise_fit_df = nullptr;
  // Reflectance correction of the substrate inversion (wavenumbers).
  bool automatic_substrate_update_do_correction = false;
  float automatic_substrate_update_correction_range_min = 0.0f, automatic_substrate_update_correction_range_max = 0.0f;
  std::int32_t automatic_substrate_update_index = -1;
  float grid_test_min = 0.0f, grid_test_max = 1.0f;
  std::int32_t grid_test_para = 0, grid_test_no_points = 10;

  // The labels and the start button of the main window (texts only).
  std::string fit_label, deviation_string, rating_label, sample_label, memory_usage_label;
  std::string start_button_caption = "Start";
  bool start_button_red = false;

  // Fit-parameter-set timer: the program ticks it while it is enabled.
  bool fp_set_timer_enabled = false;
  std::function<void()> timers_changed;  // called when a timer is switched
  void fp_set_timer_tick();

  // The program workbook (installed as report_window()) and the batch window.
  std::unique_ptr<Treport_window> program_workbook;
  std::unique_ptr<Treport_window> the_book;
  std::unique_ptr<Treport_window> the_batch_control;
  // The batch fit on the batch control workbook (engine/batch_fit_engine.h),
  // made on first use.
  std::unique_ptr<vexor_batch_fit> batch_fit;

  // The configuration database ("SQL database connection"), made with the
  // window; the material list takes its missing materials from it when
  // use_sql_database is set.
  std::unique_ptr<Tconfig_db_access> MySQL_database_window;
  // The customer-database forms (production table and process database),
  // each created on first use.
  std::unique_ptr<engine_customer_forms> customer_forms;

  // Recent files and snapshots.
  std::vector<std::string> filenames;
  std::vector<std::string> configuration_history_list;
  int undo_count = 0;
  int undo_count_max = 1000;
  int number_of_filenames_in_menu = 6;

  // Further engine instances (index 0 is instance 1).
  std::vector<std::unique_ptr<automation_client>> external_ole_servers;
  int external_ole_servers_number_of() const { return static_cast<int>(external_ole_servers.size()); }

  // ----- lookups (Part of the lifecycle) -----
  vexor_object* object_from_name(const std::string& name) override;
  std::string name_from_object(const vexor_object* object) override;
  Tlayer_controller* the_layer_controller(int i) const;
  int the_layer_controller_index(const vexor_object* stack) const;
  generic_layer* the_layer(int i, int j) const;
  int the_layer_index(const generic_layer* layer) const;
  Tlayer_controller* the_layer_controller_of_layer(const generic_layer* layer) const;
  Tlayer_controller* layer_controller(const generic_layer* layer) const {
    return the_layer_controller_of_layer(layer);
  }
  bool fill_field(const std::string& name, int number_of_points, float minimum, float maximum, spec_unit_type unit,
                  std::vector<float>& values) override;
  void broadcast(const std::string& message) override;
  bool delete_ok(vexor_object& object) override;
  bool part_delete_ok(const void* part) override;
  // An edit made through a window: unless a configuration loads or a fit
  // runs (its next evaluation takes the edit), the fit parameter list takes
  // the new values, then `update_data` and `update_plot` run. A window
  // showing the object tree hears of every edit (tree_edit_heard), so that
  // the tree follows added, deleted, renamed and reordered objects.
  void object_edited(vexor_object& object) override;
  std::function<void()> tree_edit_heard;
  bool object_command(const std::string& command, const std::string& argument) override;
  // F7 of every object window and show_view of every owned object: the
  // window shows itself and its object tree (show_main_view, installed by
  // the window; a hidden engine has none and shows nothing).
  void show_view() override {
    if (show_main_view) show_main_view();
  }
  std::function<void()> show_main_view;
  // The window shows its main view when it shows the object tree (the
  // batch window's loops through the results; none in a hidden engine).
  std::function<void()> leave_object_tree;
  virtual void clean_up();
  void update_spectrometer_pointers();

  // ----- recalculation pipeline, fit control and rating -----
  void update_data() override;
  void update_data_without_special_computations() override;
  // Parameter variations: the fit parameter list and the fluctuation backup
  // of the lists whose values a variation changes.
  Tfit_parameter_list* variation_fit_parameter_list() override { return the_fit_parameters.get(); }
  void fl_backup_values() override;
  void fl_restore_values() override;
  void update_data_without_integral_quantities_and_special_computations() override;
  // The colour box and the function fluctuations: the fluctuating quantities
  // (the stacks' layers first, then the master parameters, from 1), spectra
  // by name and the progress display.
  int no_fluctuating_quantities() override;
  void fl_random_values() override;
  void fl_hi_value(int i) override;
  void fl_original_value(int i) override;
  void fl_lo_value(int i) override;
  vexor_object* spectrum_by_name(const std::string& name) override;
  void special_computation_progress(const std::string& text) override;
  generic_special_computation* special_computation_at(int position) override;
  void update_plot() override;
  void update_fit_para_list() override;
  float fit_deviation() override;
  float violation_of_experimental_limits();
  float violation_of_confidence_limits() override;
  // Starts the fit thread; false when it did not start.
  virtual bool start();
  virtual void stop();
  virtual void global_start();
  virtual void global_stop();
  void global_fit_finished() override;
  virtual bool load_fp_set();
  virtual void write_results() {}
  // There is a deviation to show and rate: some spectrum holds a
  // measurement. Without one the deviation shows no_deviation_text and the
  // rating is empty.
  virtual bool has_deviation();
  void compute_rating();
  virtual void start_ole_update();
  // A spectrum changed outside the pipeline (a quantity turned its angle):
  // the optical functions that use it are computed again. `except` is the
  // quantity that asks (the designer recomputes its other quantities).
  virtual void update_objects_depending_on_spectrum(iq_spectrum& spectrum, const integral_quantity* except);
  // "Object data to workbook": the material list's data, every layer stack
  // (object generations above 4.94) and the spectra list's data go to the
  // workbook, each into its sheet.
  virtual void object_data_to_workbook();
  int number_of_fp_sets() const;
  void reason_to_stop_fp_set(bool& stop, int& index);
  bool fitting() const override { return fit.fitting; }
  // Waits for the fit thread to end (tests and shut-down; never while a
  // queuing dispatcher needs this thread).
  void wait_for_fit();
  // Rating handlers: level text and threshold edits, settings text.
  bool change_level_threshold(int level, const std::string& text, std::string* message = nullptr);
  std::string rating_settings_text() const;

  // ----- formula function server and name lookup -----
  // Both lookups ask the integral quantity list too where there is one
  // (the designer).
  bool function_evaluation(const std::string& function_string, float& value) override;
  float function_evaluation_by_number(float x) override;
  std::string function_text_by_number(float x);
  float fit_parameter_value(int i) override;  // 1-based
  float int_value(int /*i*/) override { return 0.0f; }
  bool global_function_evaluation(const std::string& object, const std::string& argument, float& value);
  void final_function_check(const std::string& object, const std::string& argument, bool& found, float& value);
  void workbook_function_check(const std::string& object, const std::string& argument, bool& found,
                               float& value);
  float value_from_name(const std::string& name);
  virtual float get_number_from_search_string(const std::string& text);
  void execute_command(const std::string& command);
  void set_parameter(int, float) {}
  float get_parameter(int) { return 0.0f; }

  // ----- parameter variation -----
  // The menu entry: asks for the parameter (one of the fit parameter list's
  // parameters) and for minimum, maximum and number of points, then runs the
  // variation. False when cancelled or refused ("Error in parameters!").
  bool parameter_variation_dialog();
  // The range texts of the fit parameter selector, its parameter bound to
  // parameter_variation_the_parameter already: each field takes what parses;
  // "Error in parameters!" for a text that does not parse or fewer than 2
  // points; otherwise the variation runs. True when it ran.
  bool start_parameter_variation(const std::string& minimum, const std::string& maximum, const std::string& points);
  // Runs the variation with the stored range and parameter: every step sets
  // the parameter, recalculates and writes the simulated spectra into the
  // workbook; the parameter's former value is restored and recalculated
  // afterwards. False, with a message, when the parameter is bound to no
  // source or the range has fewer than 2 points.
  bool run_parameter_variation();
  // One worksheet per spectrum (two for ellipsometry): the parameter's name,
  // the spectral positions and the unit name in column 1.
  virtual void prepare_writing_variation_results(const std::string& parameter_name);
  // Step i's value in row 1 and the simulated values below it, column i + 2.
  virtual void write_variation_results(int step, float value);

  // ----- presentation, parameter animation and window arrangement -----
  // The pages of the open presentation (the page selector of the toolbar)
  // and the selected entry; the selector and its step buttons are shown
  // once a presentation was opened.
  std::vector<std::string> presentation_page_names;
  int presentation_page_selected = 0;
  bool presentation_controls_visible = false;
  // Told when the pages, the selection or the controls' visibility changed.
  std::function<void()> presentation_changed;
  // "Show presentation" with the chosen folder: it becomes presentation_path;
  // when it exists the controls are shown, the pages are read from its
  // "the_show.txt" (one page per line), the first is selected and shown.
  // False when the folder does not exist (only the path changed).
  bool open_presentation(const std::string& folder);
  // The steps; each ends with update_presentation, also when the selection
  // did not move (previous on the first page, next on the last).
  void presentation_start();
  void presentation_previous();
  void presentation_next();
  // The user picked entry `index` in the selector.
  void presentation_select(int index);
  // Shows the selected page: its configuration file in the presentation
  // folder is loaded (the designer saves the page it leaves first).
  virtual void update_presentation();

  // Parameter animation: parameter_animation_the_parameter (bound by the
  // selector) is swept from parameter_animation_min to _max in
  // parameter_animation_np steps, one step per timer tick, and gets its
  // value back at the end. The window runs the timer while it is told so.
  bool parameter_animation_running = false;
  std::int32_t parameter_animation_count = 0;
  float parameter_animation_backup = 0.0f;
  std::function<void(bool running, int interval_ms)> parameter_animation_switched;
  // The range texts of the selector (its parameter bound already): "Error in
  // animation parameters!" for a text that does not read or fewer than 2
  // points, "Animation cannot be started while fitting!" during a fit;
  // otherwise the sweep starts. True when it started.
  bool start_parameter_animation(const std::string& minimum, const std::string& maximum, const std::string& points);
  // One step: min + (max - min) x count / (np - 1) to the parameter's
  // source, recalculated and redrawn; the tick after the last step stops
  // the timer and puts the value from before back.
  void parameter_animation_tick();
  // "Repeat parameter animation": starts the last sweep again, or stops a
  // running one (the parameter restored); nothing without a parameter.
  void repeat_parameter_animation();
  // "Parameter animation interval": a whole number of at least 1 ms.
  bool edit_parameter_animation_interval();
  // Whether the animation's parameter is bound to an object of the model.
  bool parameter_animation_has_parameter() const;

  // Window arrangement: every spectrum window side by side below the main
  // window, the layer stack windows below them (screen size in pixels).
  struct window_place {
    vexor_object* object = nullptr;
    int left = 0, top = 0, width = 0, height = 0;
  };
  std::vector<window_place> spectra_and_stack_places(int screen_width, int screen_height) const;
  void arrange_spectra_windows_and_layer_stacks(int screen_width, int screen_height);
  void show_spectra();
  void hide_spectra();
  void show_first_layer_stack();

  // The material and stack database folder (program-wide database_path):
  // update_database_path puts the program folder's "database" in for an
  // empty path, empties a path without "materials" and "coatings" below it
  // and hands the path to the material and layer stack lists.
  void update_database_path() override;
  // "Select database" with the chosen folder (empty: cancelled): a folder
  // without both subfolders is refused ("Incorrect database structure ...")
  // and leaves the path empty; a valid one becomes the path. True when valid.
  bool select_database(const std::string& folder);
  // "&Range": the first spectrum's range dialog; after OK every material and
  // every spectrum takes its range, unit and number of points, then the
  // configuration is recalculated. "No spectrum defined!" without a spectrum.
  bool set_global_range();
  // The material database browser as a modal choice; the chosen material is
  // imported into the material list (from the SQL tables while the list uses
  // them, else from the folder). Its name; empty when nothing was chosen
  // (cancelled, nobody at the screen) or the import failed.
  std::string select_material_from_database();
  // The material in row `grid_row` (from 1) of the material list's grid
  // goes into the material database with its questions (the SQL tables
  // while the list uses them, else the folder). False for a row without material.
  bool save_material_to_database(int grid_row);
  // The material database browser reads its folder again.
  void update_database_lists();
  // The person chose the database folder in force (not a configuration).
  void database_chosen_by_person() { database_folder_of_configuration_.clear(); }

  // ----- configuration files -----
  // The window caption.
  std::string caption = "VEXOR";
  // The configuration file in use (the open dialog's file name).
  std::string configuration_file;
  // Loads a configuration; false (and the open configuration unchanged)
  // when the file is missing, newer than the program or not readable.
  virtual bool load_configuration_file(const std::string& file_name);
  // Saves: extension vx98 gives generation 1.0, otherwise by filter index
  // 1 this generation, 2 "2.2", 3 "2.0", 4 user-defined (asked, default
  // "2.0", plus 1e-05). False, with a message, when refused or failed.
  virtual bool save_configuration_file(const std::string& file_name, int filter_index = 1);
  // The bytes of a configuration file for a generation (refused: empty and
  // *why set).
  std::vector<std::uint8_t> configuration_bytes(float generation, const std::string& file_name,
                                                std::string* why = nullptr);
  // The body of the configuration stream (after the generation).
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  // Designer tail (nothing in the engine).
  virtual void read_tail(object_stream& /*stream*/, configuration_lists& /*lists*/, engine_settings& /*settings*/) {}
  virtual void write_tail(object_stream& /*stream*/) {}
  // Whether the file being read or written is one of the designer's.
  bool designer_file(const std::string& name) const;
  // For the plain engine and a designer's ".oqd" file, the sentence that
  // says where the file belongs; empty otherwise.
  std::string designer_only_hint(const std::string& name) const;
  std::string io_file_name;  // the file being read or written

  // Recent files, snapshots, start and home configurations.
  void insert_old_filename(const std::string& name);
  void update_menu();
  void history_snapshot();
  void undo_configuration_change();
  bool undo_ok() const { return !fit.fitting; }
  bool load_history_file(const std::string& line);
  void back_to_last_snapshot();
  bool load_old_configuration(const std::string& name);
  virtual void go_back_to_start();
  void go_home();

  // ----- fit parameter set files -----
  // False when the set is refused (during a fit, or a file that does not
  // read), with the reason in *error when given.
  bool load_fit_parameter_set(const std::string& file_name, std::string* error = nullptr);
  bool store_fit_parameter_set(const std::string& file_name);

  // ----- further engine instances -----
  // An instance of the engine's own ProgID ("vexor.application").
  virtual std::unique_ptr<automation_client> new_ole_server_instance();
  // Brings the instances to the wanted number (started hidden, checked for a
  // new process with one retry) and loads the method into all of them.
  void generate_ole_servers(int wanted);
  // Ends every further instance (prepare_shutdown on each, then released).
  void prepare_shutdown();

  // ----- automation members, scripts and the automation timer -----
  // What the members, script commands and the timer act on.
  engine_automation_adapter& automation_target() { return *automation_adapter_; }
  // One line of the script language; true when the script goes on.
  bool process_script_line(const std::string& line);
  // Runs the lines until one ends the script; false when one did.
  bool execute_script(const std::vector<std::string>& lines);
  // How many scripts of the configuration's own elements (script views,
  // script collections and grids) run now. While one runs, a script command
  // that replaces the configuration leaves the load until the script ended.
  int configuration_scripts_running = 0;
  script_interpreter& interpreter() { return *interpreter_; }
  // The operations of the acquisition, automation, bulk-analysis, workbook,
  // file and program commands.
  engine_script_operations& script_operations() { return *script_operations_; }
  // The automation timer (settings copied from the window when it starts).
  class automation_timer& the_automation_timer() { return *automation_timer_; }
  void start_automation_timer();
  void stop_automation_timer();
  void toggle_automation_timer() override;
  bool automation_timer_is_on() const override;
  // Told when the automation timer starts (with its interval) or stops; the
  // program runs an event-loop timer that calls the_automation_timer().tick().
  std::function<void(bool running, int interval_ms)> automation_timer_switched;
  // The sample fields of the configuration database window follow the
  // description and the positions (nothing while there is no such window).
  void sample_description_has_changed();
  // Sheet resistance of a measurement: nothing here; the designer stores it.
  virtual void import_measured_sheet_resistance(float /*value*/) {}
  // Why the last configuration load failed (empty after a success).
  std::string last_load_error;
  // What a load does with what a configuration runs by itself (its
  // after-loading script and the automation timer's autostart) when the
  // configuration lies outside the trusted folders (core/file_access.h):
  // ask the person (in the window), leave them off with a note on the
  // message board (automation loads, further instances), or never run them,
  // trusted or not (--batch, which starts no further instances either).
  enum class script_trust { ask, without_asking, never };
  script_trust load_script_trust = script_trust::ask;
  // False while the open configuration's own scripts were left off.
  bool configuration_scripts_off = false;
  // True when the person let an untrusted configuration run its scripts at
  // its load (or later, run_after_loading_actions): it may then also open
  // external files by itself.
  bool configuration_allowed_by_person = false;
  // Runs what a load runs by itself: the after-loading script and the
  // automation timer's autostart.
  void run_after_loading_actions();
  // Where the open configuration came from (core/file_access.h): its trust
  // and folder are decided at its load from the file actually opened and
  // kept for the whole run of its scripts. A name set otherwise (a save
  // under another name) is resolved once, when it is first asked for; a
  // name cleared after a load keeps that load's trust.
  configuration_origin configuration_in_use() const;
  // The person trusted the folder of the open configuration's file.
  void open_configuration_trusted_by_person();
  // Refusal of a file path that the open configuration or its scripts name
  // (core/file_access.h); empty when the path may be used.
  std::string file_access_refusal(const std::string& what, const std::string& path) const;
  // The same for a file that is written, created or replaced: a
  // configuration that is not itself trusted writes no configurations into
  // trusted folders.
  std::string file_write_refusal(const std::string& what, const std::string& path) const;
  // Refusal of a file (or web address) that the open configuration's page
  // elements open with the desktop's program for it ("Launch external
  // file", "Launch file in presentation folder"); empty when it may be
  // opened. A file keeps to the permitted folders; a configuration outside
  // the trusted folders opens nothing unless the person allowed its scripts
  // or allows this file now (in the window the same question as for its
  // scripts is asked; unattended it is refused). Script commands that start
  // a program on a file (the file manager, the workbook's program) ask the
  // same, under their own name (what).
  std::string external_file_refusal(const std::string& target, const std::string& what = "Launch external file");

  // ----- the window side -----
  // The object tree's root node "Objects" while a window shows the tree
  // (none in a hidden engine); update_object_tree empties it and adds the
  // nodes of the lists in the tree's order.
  object_tree_node* object_tree = nullptr;
  virtual void update_object_tree();
  // Told after a configuration was taken over (the old lists are gone) and
  // when automation shows, hides or places the main window.
  std::function<void()> configuration_replaced;
  std::function<void()> window_state_changed;
  // The workbook window shown modally with a hint text, returned to normal
  // when it was closed (installed by a program with windows; the call waits
  // until the window is closed).
  std::function<void(const std::string& hint)> show_workbook_as_model_dialog;
  // Told after the script's clock commands, or a fit's start and stop,
  // started or stopped the program's stopwatch (a window that shows it
  // follows).
  std::function<void()> clock_switched;

  // ----- close policy -----
  // owner_caption / owner_name: the hosting form, empty when there is none.
  // Returns true when the window may close (false: it only hides).
  bool close_query(const std::string& owner_caption, const std::string& owner_name);
  virtual bool extra_close_query();
  bool hidden = true;
  bool ole_protection = false;
  // Place and size of the main window in screen pixels (set by automation).
  int window_left = 0, window_top = 0, window_width = 0, window_height = 0;

  // ----- services for the lists -----
  fit_source_lists& fit_sources() override;
  fit_state& fit_settings() override;
  void show_fit_label(const std::string& text) override { fit_label = text; }
  void show_deviation_string(const std::string& text) override { deviation_string = text; }
  void fit_stop_reason(const std::string& reason) override;
  bool fit_parameter_sets_empty() override;
  bool start_fit() override { return start(); }
  void set_model_errors() override;
  bool set_experimental_limits_for_all_spectra() override;
  workbook_service* workbook() override { return program_workbook.get(); }
  object_tree_node* object_tree_root() override { return object_tree; }
  engine_main_window* as_engine_main_window() override { return this; }
  spectra_list_services* spectra_list() override;
  fit_parameter_list_services* fit_parameter_list() override;

  // view_engine
  void set_view_object_name(const std::string& text) override { view_object_name = text; }
  void set_cursor_position_text(const std::string& text) override { cursor_position_text = text; }
  // The active element, or none once it left the views (deleted, or its page
  // or the view list read over).
  generic_view* active_view_object() const override;
  void set_active_view_object(generic_view* element) override { active_view_element_ = element; }
  int list_size(view_source_list list) override;
  vexor_object* list_item(view_source_list list, int index) override;
  int list_position(view_source_list list, const vexor_object* object) override;
  std::string view_sample_description() override { return engine_settings::sample_description; }
  void set_view_sample_description(const std::string& text) override { engine_settings::sample_description = text; }
  std::string view_rating() override { return engine_settings::rating; }
  // Not a number without a deviation (the view shows its "no value" text).
  double view_fit_deviation() override;
  std::string view_selected_fit_parameter_set() override;
  std::string view_device_status_text() override;
  int result_count(result_list list) override;
  const void* result_object(result_list list, int index) override;
  std::string result_name(result_list list, int index) override;
  double result_value(result_list list, int index) override;
  int result_decimals(result_list list, int index) override;
  void draw_special_computation(vexor_object* computation, generic_view* element) override;
  void recompute_special_computation(vexor_object* computation) override;
  generic_view* synchronized_view_element(vexor_object* computation) override;
  // A colour box's average spectrum (field views of special computations).
  vexor_object* average_spectrum_of(vexor_object* computation) override;
  // The vacuum has no page in the standard view of optical constants.
  bool is_vacuum_material(const vexor_object* material) override;
  // The further engine instances and the bulk analysis for the external fit view.
  external_fit_state view_external_fit_state() override;
  // A fit option as the fit parameter list writes it for views.
  std::string view_fit_option_short_text(const std::string& option) override;
  fit_object* layer_by_index(int index) override;
  int index_of_layer(const fit_object* layer) override;
  int term_count_of(vexor_object* material) override;
  fit_object* term_of(vexor_object* material, int index) override;
  void mark_material_changed(vexor_object* material) override;
  int master_parameter_count() override;
  master_parameter* master_parameter_at(int index) override;
  workbook_service* view_batch_control_workbook() override;
  Tint_quant_list* integral_quantity_list() override { return int_quants.get(); }
  int view_fit_parameter_count() override;
  fit_parameter_row view_fit_parameter(int index) override;
  void view_set_fit_parameter_limit(int index, bool maximum, double value) override;
  void view_step_fit_parameter_mode(int index, int step) override;
  void view_send_fit_parameter_value(int index, double value) override;
  void view_show_fit_parameter_list() override;
  bool view_list_table(vexor_object* list, list_view_table& table) override;
  // The device list and the measurement series of the spectrometer and
  // series views (engine/view_devices.cpp).
  int view_device_count() override;
  vexor_object* view_device_at(int index) override;
  int view_device_position(const vexor_object* device) override;
  device_state view_device_state(vexor_object* device) override;
  void view_device_dark_spectrum(vexor_object* device) override;
  void view_device_reference_spectrum(vexor_object* device) override;
  void view_device_edit(vexor_object* device) override;
  series_panel_state view_measurement_series() override;
  void set_view_measurement_series(const series_panel_state& series) override;
  void view_save_workbook_as() override;
  // The stacks and materials of the active stack and material list views
  // (engine/view_active_stacks.cpp).
  vexor_object* view_layer_stack_at(int index) override;
  int view_layer_stack_position(const vexor_object* object) override;
  int view_layer_stack_item_count(vexor_object* stack) override;
  std::string view_layer_stack_cell(vexor_object* stack, int row, int column) override;
  void view_layer_stack_set_cell(vexor_object* stack, int row, int column, const std::string& text) override;
  bool view_layer_stack_choose_material(vexor_object* stack, int row) override;
  bool view_layer_stack_insert(vexor_object* stack, int row) override;
  bool view_layer_stack_delete(vexor_object* stack, int row) override;
  void view_layer_stack_cycle_material(vexor_object* stack, int row, bool f4) override;
  std::optional<std::string> view_edit_fit_option(const std::string& option) override;
  int view_material_count() override;
  std::string view_material_name(int index) override;
  bool view_delete_material(int index) override;
  void view_generate_material_fit_parameters(int index) override;
  // view_button_engine: the command a click on a page leaves for the engine
  // to carry out, the automation timer and the pages.
  std::string view_command;
  // Presentations: the folder (or the path below the template server) of
  // the page files, where the pages come from, and the page now loaded.
  std::string presentation_path;
  bool presentation_path_refers_to_database = false, presentation_path_refers_to_website = false;
  std::int32_t last_presentation_index = 0;
  // Downloads of the action elements (engine/cloud_access.cpp).
  bool download_from_website(const std::string& address, const std::string& local_file) override;
  bool download_from_ftp(const std::string& host, const std::string& user, const std::string& password,
                         const std::string& local_file, const std::string& remote_file) override;
  std::string template_base_address() const override;
  void set_presentation_source(const std::string& path, bool database, bool website) override;
  std::string presentation_folder() const override { return presentation_path; }
  void take_ftp_site(const std::string& website, const std::string& user, const std::string& password,
                     const std::string& file_name) override;
  // The caption to show once the command was carried out (an FTP jump's).
  std::string view_command_info;
  // The site of the last cloud download or upload (in memory only).
  std::string ftp_last_website, ftp_last_user, ftp_last_password, ftp_last_filename;
  // Told on the model's thread when a background upload changed the caption.
  std::function<void()> cloud_caption_changed;
  // Draws a material's picture as PNG bytes for the database's material
  // tables (programs with windows install it; without it no picture is stored).
  std::function<std::string(vexor_object&)> material_picture;
  void set_view_command(const std::string& command) override { view_command = command; }
  std::int64_t automation_time_ms() const override;
  void show_next_view() override;
  void show_previous_view() override;
  std::string configuration_folder() const override;
  // view_stack_engine
  int stack_count() override;
  const void* stack_object(int index) override;
  std::string stack_caption(int index) override;
  bool stack_sketch(int index, std::vector<sketch_layer>& layers) override;
  // The appearance switches of the layer stack and parameter views.
  bool suppress_material_information() override { return ::suppress_material_information_flag; }
  bool suppress_thickness_information() override { return ::suppress_thickness_information_flag; }
  int stack_index_of(const vexor_object* stack) override;
  int stack_layer_count(int stack) override;
  std::string stack_layer_name(int stack, int layer) override;
  bool plot_layer_gradient(int stack, int layer, drawing_surface& canvas) override;
  void show_layer_gradient(int stack, int layer) override;
  void show_stack_editor(int index) override;
  std::string view_object_name, cursor_position_text;

  // report_window_owner
  int no_fit_parameters() override;
  double fitparameter(int i) override;
  std::string fitparameter_name(int i) override;
  int fitparameter_decimals(int i) override;
  int no_optical_functions() override;
  double optical_function(int i) override;
  std::string optical_function_name(int i) override;
  int optical_function_decimals(int i) override;
  int no_final_numbers() override;
  double final_number_value(int i) override;
  std::string final_number_name(int i) override;
  int final_number_decimals(int i) override;
  measurement_series measurement_series_state() override;

  // spectrum_engine_context
  int spectrometer_position(const spectrum_device* device) const override;
  iq_spectrum* integral_quantity_spectrum(TSpectrum_simulation& spectrum) override;
  bool edit_u_value_parameters_of_stack(vexor_object& stack) override;

  // Errors of recalculations and fits: the message board in an unattended
  // engine, a message box otherwise.
  void report_error(const std::string& text);

  // The configuration lists the fit binds to while a file is being read
  // (the new set), else the open ones.
  configuration_lists* binding_lists = nullptr;

 protected:
  // Not empty while the configuration is saved as a checked write of that
  // name (core/file_access.h, checked_writes).
  std::string configuration_save_checked_as_;
  std::string sc_export_path() const override { return path_for_automatic_spectrum_export; }
  std::string sc_sample_description() const override { return engine_settings::sample_description; }
  float sc_position(int axis) const override {
    return axis == 0 ? sample_position_x : axis == 1 ? sample_position_y : sample_position_z;
  }
  std::string sc_series_text(int which) const override {
    return which == 0 ? engine_settings::measurement_series_product : engine_settings::measurement_series_sample;
  }
  int sc_series_number(int which) const override {
    return which == 0 ? engine_settings::measurement_series_n : engine_settings::measurement_series_count;
  }
  // Builds a fresh set of lists for a load.
  virtual configuration_lists make_empty_lists();
  // Takes a read configuration over.
  void adopt(configuration_lists&& lists, const engine_settings& settings, const configuration_globals& globals);
  void after_adopting();
  // The after-loading steps of a successful load.
  void after_loading(bool ok);
  // The first steps of every recalculation: formulas, slaves, materials,
  // spectra and distributions, each run only while the configuration is
  // still sound; each leaves `prefix` and its line on the debug trace.
  void update_model_lists(const std::string& prefix, const char* slaves_line = "compute slaves ok");
  // The optical functions, unless a global fit leaves them out.
  void update_optical_functions(const std::string& prefix);
  // Loads a configuration file that exists and takes a history snapshot;
  // false when the file is missing or does not load.
  bool load_existing_configuration(const std::string& file_name);
  // "-Embedding" as first argument: embedded and hidden, true; otherwise the
  // window is not hidden, false.
  bool take_embedding_argument(const std::vector<std::string>& arguments);
  // The command line after "-Embedding": no argument loads `start_file` of
  // the program folder; otherwise the arguments joined by blanks name a file
  // that is loaded when its extension is one of `extensions`. A named file
  // that does not exist is reported under `caption`, one of another
  // extension or one that does not load is reported too: each gives false.
  bool open_command_line_file(const std::vector<std::string>& arguments, const std::string& start_file,
                              const char* caption, std::initializer_list<std::string_view> extensions);

 private:
  class formula_server;
  std::unique_ptr<formula_server> formula_server_;
  std::unique_ptr<engine_automation_adapter> automation_adapter_;
  std::unique_ptr<script_interpreter> interpreter_;
  std::unique_ptr<engine_script_operations> script_operations_;
  std::unique_ptr<class automation_timer> automation_timer_;
  std::unique_ptr<fit_controller> fit_control_;
  generic_view* active_view_element_ = nullptr;
  // When memory_usage_label was last read from the system.
  std::chrono::steady_clock::time_point memory_read_at_{};
  // The configuration file as the last load named it, and its origin as
  // decided then; a name set otherwise, and its origin resolved once.
  std::string opened_name_;
  configuration_origin opened_origin_;
  // The origin of the configuration each snapshot holds (by its number), as
  // it was when the snapshot was taken: a snapshot loaded again is that
  // configuration, not one from the snapshot folder.
  std::map<int, configuration_origin> snapshot_origins_;
  // Loads a snapshot file as the configuration of that origin (its scripts
  // run by that trust, its names resolve from that folder).
  bool load_snapshot(const std::string& file, const configuration_origin& origin);
  // The origin load_configuration_file gives the configuration it reads
  // while load_snapshot runs; none otherwise.
  std::optional<configuration_origin> origin_of_snapshot_load_;
  // "The configuration <name>" for messages; for a name cleared after a
  // load the name is that of the file the load read.
  std::string the_configuration_in_messages() const;
  mutable std::string named_name_;
  mutable configuration_origin named_origin_;
  // After a load: a database folder the configuration brought that lies
  // outside the permitted folders is confirmed by the person or refused
  // (the previous folder stays).
  void check_database_folder_of_load(const std::string& previous);
  // The database folder the last load took from its configuration (empty:
  // the database folder in force is the person's or the program's own).
  std::string database_folder_of_configuration_;
};

// Fills the object registry with the types of every subsystem (once).
void register_engine_object_types();

// The engine main window of the process (set by the window's constructor).
TVEXOR_98_main* engine_main_window_instance();
