#pragma once
// The script commands of acquisition, automation timer and log, time
// marker and waits, automatic export and import of measured spectra, batch
// fits, customer data and bulk analysis, and those of the workbook and the
// spreadsheet file, the configuration database, view pages, files and the
// program. The model, fit and sample commands are in script_commands.h.
//
// Every command returns "go on", except the configuration load from the
// database that a script of the configuration itself asks for (below).
//
// File commands take paths as given but keep to the configuration's
// permitted folders (core/file_access.h): a path outside them is refused
// and reported. A copy never replaces an existing file and every failure is
// reported (message board and error message). No command runs shell text.

#include <functional>
#include <memory>
#include <string>

#include "engine/excel_command.h"
#include "simulation/spectra_list.h"

class TVEXOR_98_main;
class script_interpreter;
class bulk_analysis_engine;
class QObject;
struct quor_row;

class engine_script_operations {
 public:
  explicit engine_script_operations(TVEXOR_98_main& main);
  ~engine_script_operations();

  bulk_analysis_engine& bulk() { return *bulk_; }
  excel_session& excel() { return excel_; }

  // ----- automatic export and import of measured spectra -----
  // Export: the automatic folders are made when the export path is empty,
  // the sample information file is stored there, then every spectrum's
  // measured data is written ("<sample>___<spectrum>___<x>___<y>___<z>" with
  // the extension of the kind). False (reported) when a file was not written.
  bool automatic_export_of_measured_spectra(automatic_file_kind kind);
  // Import: the sample information file gives description and positions,
  // then every spectrum marked for import reads its file. False (reported)
  // when the folder is unknown or a file was not read.
  bool automatic_import_of_measured_spectra(automatic_file_kind kind);

  // ----- scripts -----
  // Script views may be started again after a run that never returned.
  void recover_script_execution();
  // Input box for the script run after loading a configuration.
  void set_after_loading_script();

  // ----- acquisition series -----
  void data_acquisition_do_it();
  bool data_acquisition_edit_delay();
  bool data_acquisition_edit_no_points();
  void set_automation_log_file();

  // ----- files and program -----
  // Copies the file_number-th file (from 1) of the folder matching the mask
  // into the destination folder under its own name; never over an existing
  // file. False (reported) when nothing was copied; a number outside the
  // listing copies nothing and is no error.
  bool copy_file(const std::string& source_folder, const std::string& mask, const std::string& destination_folder,
                 int file_number);
  void show_message_dialog(const std::string& text);
  // Drawing stops and the engine closes as closing its window does (a host
  // that owns the engine only hides it).
  void exit_program();
  // How the program ends (default: the event loop of the application quits).
  std::function<void()> end_program;
  // Shows a file's folder in the desktop's file manager (a program and its
  // argument, never shell text); false when that cannot be started.
  std::function<bool(const std::string& file)> show_in_file_manager;
  // Folder picker for the database folder; the folder must hold the
  // subfolders "materials" and "coatings". A valid choice becomes the
  // database path of the program and of the material and stack lists; an
  // invalid one is reported and the path in use stays. False when nothing
  // changed.
  bool select_database();
  void save_workbook_as();
  void save_configuration_as();
  // The workbook window shown modally with the hint; waits until it is
  // closed. Where nobody can close it (no window, or no person to answer)
  // nothing is shown, the message board says so and the script goes on.
  void show_workbook_as_modal_dialog(const std::string& hint);

  // ----- configurations from the configuration database -----
  // Reads the configuration stored in database row idx into the engine.
  // Refused (reported) while a fit runs or with no database connected.
  // A line from outside (automation, the command line of a client) loads at
  // once and the script goes on with the new configuration. A script of the
  // configuration's own elements cannot outlive its configuration: the row's
  // file is fetched now, the load follows as soon as every such script has
  // ended, and until then no further script line runs (the command answers
  // "stop"). Returns whether the script goes on.
  bool load_configuration_from_sql_database(long long idx);
  bool configuration_load_pending() const { return !pending_load_file_.empty(); }
  // Carries out a waiting load when no script of the configuration runs;
  // true when a configuration was loaded. With an event loop this happens
  // by itself as soon as the scripts have ended.
  bool run_pending_configuration_load();

  // The sample positions in fixed notation, width 8 and 2 decimals.
  std::string sample_position_x_as_string() const;
  std::string sample_position_y_as_string() const;
  std::string sample_position_z_as_string() const;

 private:
  // Asks the event loop (when there is one) to carry out the waiting load.
  void schedule_pending_configuration_load(int delay_ms);

  TVEXOR_98_main& m_;
  std::unique_ptr<bulk_analysis_engine> bulk_;
  excel_session excel_;
  // The waiting load: the row's configuration file and the row.
  std::string pending_load_file_;
  std::unique_ptr<quor_row> pending_load_row_;
  // Receiver of the event loop's calls; they end with it.
  std::unique_ptr<QObject> event_context_;
};

// Registers the commands; main and operations must outlive the interpreter's use.
void add_automation_commands(script_interpreter& interpreter, TVEXOR_98_main& main,
                             engine_script_operations& operations);
