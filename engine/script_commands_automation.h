#pragma once
// The script commands of acquisition, automation timer and log, time
// marker and waits, automatic export and import of measured spectra, batch
// fits, customer data and bulk analysis, and those of the workbook and the
// spreadsheet file, the configuration database, view pages, files and the
// program. The model, fit and sample commands are in script_commands.h.
//
// Every command returns "go on". A command whose operation this engine does
// not offer writes "... is not available in this engine." on the message
// board and changes nothing.
//
// File commands take paths as given; a copy never replaces an existing file
// and every failure is reported (message board and error message). No
// command runs shell text.

#include <functional>
#include <memory>
#include <string>

#include "engine/excel_command.h"
#include "simulation/spectra_list_unit.h"

class TVEXOR_98_main;
class script_interpreter;
class bulk_analysis_engine;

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
  // Folder picker for the database folder; the folder must hold the
  // subfolders "materials" and "coatings". A valid choice becomes the
  // database path of the program and of the material and stack lists; an
  // invalid one is reported and the path in use stays. False when nothing
  // changed.
  bool select_database();
  void save_workbook_as();
  void save_configuration_as();

  // The sample positions in fixed notation, width 8 and 2 decimals.
  std::string sample_position_x_as_string() const;
  std::string sample_position_y_as_string() const;
  std::string sample_position_z_as_string() const;

 private:
  TVEXOR_98_main& m_;
  std::unique_ptr<bulk_analysis_engine> bulk_;
  excel_session excel_;
};

// Registers the commands; main and operations must outlive the interpreter's use.
void add_automation_commands(script_interpreter& interpreter, TVEXOR_98_main& main,
                             engine_script_operations& operations);
