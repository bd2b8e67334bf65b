/*
 * Carries out script commands for measurement series, automatic spectrum files, file copies,
 * databases and workbooks, and registers them with the script interpreter. add_automation_commands
 * ties a command text to a lambda that takes the items of the script line and calls an
 * engine_script_operations method or an engine function. Both work on the same TVEXOR_98_main,
 * which holds the settings, spectra and views. A handler's bool says whether the script goes on,
 * while failures are shown as messages. A database configuration requested by a running script is
 * stored first and loaded by a timer after that script has ended.
 */
#include "engine/script_commands_automation.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/asked_numbers.h"
#include "core/buffered_copy.h"
#include "core/file_access.h"
#include "core/file_io.h"
#include "core/file_name_helpers.h"
#include "core/folders.h"
#include "core/message_board.h"
#include "core/model_object.h"
#include "core/path_names.h"
#include "core/program_settings.h"
#include "core/text_routines.h"
#include "core/timing.h"
#include "core/user_interaction.h"
#include "engine/automation_timer.h"
#include "engine/batch_fit_engine.h"
#include "engine/bulk_analysis.h"
#include "engine/config_db_engine.h"
#include "engine/configuration_database.h"
#include "engine/customer_imports.h"
#include "engine/engine_automation.h"
#include "engine/script_interpreter.h"
#include "engine/customer_database_forms.h"
#include "engine/engine_model.h"
#include "engine/workbook_exports.h"
#include "layers/layer_stack_list.h"
#include "optical_constants/material_list.h"
#include "views/script_views.h"
#include "views/text_views.h"
#include "views/view_pages.h"

namespace fs = std::filesystem;

namespace {

// A failure of a command: on the message board and as an error message.
void report(const std::string& text) {
  message_board_message(text);
  show_error_message(text);
}

}  // namespace

// event_context_ is the context object of the timers started in
// schedule_pending_configuration_load. Qt drops a single shot whose context is gone, so a timer
// still waiting when this object is destroyed does not call into it. The main object is held by
// reference and has to outlive this one.
engine_script_operations::engine_script_operations(TVEXOR_98_main& main)
    : m_(main), bulk_(std::make_unique<bulk_analysis_engine>(main)), event_context_(std::make_unique<QObject>()) {
  // The quit is queued, so it is handled when control returns to the event loop and not in the
  // middle of the script command that asked for it. The setting is changed first and is in place
  // by then. Without an application object the setting is all that changes.
  end_program = [] {
    program_wide_settings().do_not_ask_if_exit = true;
    if (QCoreApplication* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
  };
  // Called without a test for an empty function by the command "open explorer and show file", so a
  // replacement has to be callable. end_program, in contrast, may be empty: exit_program tests it.
  show_in_file_manager = open_explorer_and_show_file;
}

// A load that was stored but not carried out leaves its temporary file behind, and this is the
// last chance to remove it. The error_code form keeps a file that is already gone from raising an
// exception in the destructor.
engine_script_operations::~engine_script_operations() {
  std::error_code ec;
  if (!pending_load_file_.empty()) fs::remove(pending_load_file_, ec);
}

// ---------------------------------------------------------------------------
// automatic export and import of measured spectra

bool engine_script_operations::automatic_export_of_measured_spectra(automatic_file_kind kind) {
  // A reference and not a copy: a folder generated below lands in the setting itself, so later
  // exports and the automatic import use the same one. A folder that is already set is left as it
  // is.
  std::string& folder = m_.path_for_automatic_spectrum_export;
  if (folder.empty())
    generate_folders_for_automatic_actions(program_wide_settings().database_path, folder,
                                           m_.path_for_automatic_substrate_update);
  if (folder.empty()) {
    report("Automatic export of measured spectra: no export folder is set (\"set path for automatic spectrum "
           "export\") and there is no database folder to make one in.");
    return false;
  }
  // The refusal functions return a text: an empty one means permitted, anything else is the
  // message to show.
  if (const std::string refusal = m_.file_access_refusal("Automatic export of measured spectra", folder);
      !refusal.empty()) {
    report(refusal);
    return false;
  }
  // Every finished file name keeps to the permitted folders too; a sample
  // description that cannot name files is refused by the export itself.
  const std::string& sample = m_.engine_settings::sample_description;
  // The loop goes through the file names of all spectra before the first spectrum is written. If
  // the third of five names is refused, the export ends here and not with two files already in the
  // folder.
  if (Tspectra_list::automatic_sample_name_problem(sample).empty())
    for (int i = 0; i < m_.the_spectra->item_count(); ++i) {
      const std::string file =
          Tspectra_list::automatic_file_name(folder, sample, m_.the_spectra->spectrum(i)->object_name,
                                             m_.sample_position_x, m_.sample_position_y, m_.sample_position_z, kind);
      if (const std::string refusal = m_.file_write_refusal("Automatic export of measured spectra", file);
          !refusal.empty()) {
        report(refusal);
        return false;
      }
    }
  // Comes after the refusal checks, so this step does not make a folder for an export that is
  // about to be refused. The reason for a failure comes back in why, which is reported as it is.
  if (std::string why; !create_folders_checked("Automatic export of measured spectra", m_.configuration_in_use(),
                                                folder, &why)) {
    report(why);
    return false;
  }
  // Has to be a named object: it stays in force until the function returns and so covers both the
  // sample information file and the spectra. A temporary would end with its own statement.
  const checked_writes checked("Automatic export of measured spectra", m_.configuration_in_use());
  const sample_info info{m_.engine_settings::sample_description, m_.sample_position_x, m_.sample_position_y,
                         m_.sample_position_z};
  // The automatic import takes the sample description and position from this folder before it
  // looks for spectra. The information is therefore written first, and without it no spectra are
  // exported.
  if (std::string why; !store_sample_description_in_folder(folder, info, &why)) {
    report(refusal_or(why, "Automatic export of measured spectra: the sample information file " +
                               sample_info_file(folder) + " could not be written."));
    return false;
  }
  return m_.the_spectra->automatic_export_of_measured_spectra(folder, info.description, info.x, info.y, info.z, kind);
}

// Counterpart of the export, with the same file kinds. It makes no folder of its own: without a
// folder setting there is nothing to read, and it ends with a message.
bool engine_script_operations::automatic_import_of_measured_spectra(automatic_file_kind kind) {
  const std::string folder = m_.path_for_automatic_spectrum_export;
  if (folder.empty()) {
    report("Automatic import of measured spectra: no folder for automatic spectrum files is set.");
    return false;
  }
  // Starts from the current description and position, so whatever the load from the folder does
  // not overwrite keeps its present value.
  sample_info info{m_.engine_settings::sample_description, m_.sample_position_x, m_.sample_position_y,
                   m_.sample_position_z};
  // Every file read keeps to the permitted folders, read through the folder
  // that was checked.
  const checked_reads reads("Automatic import of measured spectra", m_.configuration_in_use());
  load_sample_description_from_folder(folder, info);
  // The engine takes over the sample information before the spectra are read, because the import
  // is given the same values to find its files. They stay in force even when some spectra then
  // fail to load.
  m_.engine_settings::sample_description = info.description;
  m_.sample_position_x = info.x;
  m_.sample_position_y = info.y;
  m_.sample_position_z = info.z;
  m_.sample_description_has_changed();
  const bool ok =
      m_.the_spectra->automatic_import_of_measured_spectra(folder, info.description, info.x, info.y, info.z, kind);
  // Goes to the error message alone, since the details for the single spectra are already on the
  // message board.
  if (!ok) show_error_message("Automatic import of measured spectra: not every spectrum of " + info.description +
                              " could be read from " + folder + " (see the message board).");
  return ok;
}

// ---------------------------------------------------------------------------
// scripts

void engine_script_operations::recover_script_execution() { doing_something = false; }

// A cancelled dialog gives no answer and leaves the script as it was. An empty answer that is
// confirmed does count and clears it.
void engine_script_operations::set_after_loading_script() {
  if (auto answer = user_interaction_service().input_box("Set script to be executed after loading a configuration",
                                                         "Script: ", m_.after_loading_script))
    m_.after_loading_script = *answer;
}

// ---------------------------------------------------------------------------
// acquisition series and log file

void engine_script_operations::data_acquisition_do_it() {
  // Shows a text on the view element named "status", if there are views, and redraws at once. The
  // loop below holds this thread for the whole series, so progress would otherwise not be drawn in
  // step with the measurements.
  auto status = [this](const std::string& text) {
    if (m_.views) m_.views->set_label("status", text);
    m_.update_data();
    m_.update_plot();
    Delay(0);
  };
  // The description is changed for each measurement, so the original is kept here and put back
  // after the loop, also when the program is ending and the loop stops early.
  const std::string saved = m_.engine_settings::sample_description;
  const int n = m_.data_acquisition_series_no_points;
  // The counter starts at 1 because it becomes part of the sample name: with the description "A"
  // and three points the measurements are called A.1, A.2 and A.3. A count of zero measures
  // nothing.
  for (int i = 1; i <= n && !application_terminating(); ++i) {
    // Taken before the measurement, so the set delay runs from start to start and includes the
    // time for acquiring, redrawing and exporting.
    const std::uint64_t t0 = my_gettickcount();
    m_.engine_settings::sample_description = saved + "." + std::to_string(i);
    status("Measuring - " + m_.engine_settings::sample_description);
    m_.automation_target().acquire_spectra();
    m_.update_data();
    m_.update_plot();
    // The results are written inside the loop, so those of finished measurements are already in
    // the workbook if the series is cut short. Mode 2 asks no question that would hold up the
    // series.
    export_data_acquisition_results_to_workbook(m_, 2);
    // No wait follows the last measurement.
    if (i < n) {
      // Signed 64-bit numbers let the difference fall below zero. With a delay of 5000 ms, a
      // measurement of 1200 ms leaves 3800 ms to wait; one of 6000 ms gives -1000, and the next
      // starts at once. Unsigned numbers would turn that -1000 into a huge wait.
      const std::int64_t wait =
          static_cast<std::int64_t>(m_.data_acquisition_series_delay_ms) - static_cast<std::int64_t>(my_gettickcount() - t0);
      status("Waiting for next measurement ...");
      if (wait > 0) Delay(static_cast<std::uint32_t>(wait));
    }
  }
  m_.engine_settings::sample_description = saved;
  status("Idle ...");
}

// Returns false when the question gives no number, and the old count then stays. The lower limit
// of 1 keeps a series from being set to no measurements, and the upper one keeps the count within
// 32 bits.
bool engine_script_operations::data_acquisition_edit_no_points() {
  const auto refused = [](const std::string& answer) {
    return "Error! " + answer + " could not be converted to a number of measurements. Try again!";
  };
  const auto n = ask_integer("Data acquisition series", "Enter number of measurements: ",
                             std::to_string(m_.data_acquisition_series_no_points), 1, INT32_MAX,
                             refusals_saying(refused));
  if (!n) return false;
  m_.data_acquisition_series_no_points = *n;
  return true;
}

bool engine_script_operations::data_acquisition_edit_delay() {
  const auto refused = [](const std::string& answer) {
    return "Error! " + answer + " could not be converted to a delay. Try again!";
  };
  // Below 2e6 s, so that the delay in milliseconds stays a 32-bit number.
  const number_range delays{.minimum = 0.0, .maximum = std::nextafter(2.0e6, 0.0)};
  // The setting is kept in milliseconds but asked for in seconds, so the present value is divided
  // by 1000 for the default text and the answer is multiplied by 1000 below.
  const auto seconds = ask_number("Data acquisition series", "Set delay in seconds: ",
                                  trim(single_to_string(m_.data_acquisition_series_delay_ms / 1000.0f, 10, 3)), delays,
                                  refusals_saying(refused));
  if (!seconds) return false;
  // Rounds to the nearest millisecond and does not cut off: 0.75 s is stored as 750, and 0.0004 s
  // becomes 0, which means no wait. The largest permitted answer gives 2000000000, still below the
  // 32-bit limit of 2147483647.
  m_.data_acquisition_series_delay_ms = static_cast<std::int32_t>(std::lround(*seconds * 1000.0));
  return true;
}

// Changes the engine's setting alone. The automation timer has its own settings, and the two
// logging commands copy the name over before they write. A cancelled dialog keeps the old file.
void engine_script_operations::set_automation_log_file() {
  if (auto file = user_interaction_service().save_file("Automation log file", "Log files (*.csv *.txt);;All files (*)",
                                                       m_.automation_log_file))
    m_.automation_log_file = *file;
}

// ---------------------------------------------------------------------------
// files and program

bool engine_script_operations::copy_file(const std::string& source_folder, const std::string& mask,
                                         const std::string& destination_folder, int file_number) {
  std::vector<std::string> names;
  get_filenames(with_slash_unless_empty(source_folder), mask, names);
  // File numbers count from 1: of three matching names, number 3 is names[2], while 0 and 4 return
  // false without a message. This also covers a mask that matches nothing, so the index below
  // stays in range.
  if (file_number < 1 || file_number > static_cast<int>(names.size())) return false;
  const std::string& name = names[static_cast<std::size_t>(file_number - 1)];
  const std::string source = with_slash_unless_empty(source_folder) + name;
  const std::string target = with_slash_unless_empty(destination_folder) + name;
  if (const std::string refusal = m_.file_access_refusal("Copy file", source); !refusal.empty()) {
    report(refusal);
    return false;
  }
  std::error_code ec;
  // The destination folder has to exist already; it is not made here. With the error_code form a
  // folder that cannot be examined counts as missing and does not raise an exception.
  if (!fs::is_directory(destination_folder, ec)) {
    report("Copy file: the destination folder " + destination_folder + " does not exist; " + source +
           " was not copied.");
    return false;
  }
  // The copy reads its source and writes its target through the folders
  // that were checked and never replaces.
  const checked_reads reads("Copy file", m_.configuration_in_use());
  const checked_writes checked("Copy file", m_.configuration_in_use());
  std::string why;
  // Only the saved outcome returns true. A taken name is reported apart from other failures
  // because nothing went wrong with the files themselves: the existing target simply stays as it
  // was.
  switch (copy_to_new_file(source, target, &why)) {
    case new_file_outcome::saved: return true;
    case new_file_outcome::name_taken: report("Copy file: " + target + " exists already and was not replaced."); break;
    default:
      report(refusal_or(why, "Copy file: " + source + " could not be copied to " + target + " (" + why + ")."));
  }
  return false;
}

void engine_script_operations::show_message_dialog(const std::string& text) {
  user_interaction_service().show_message("VEXOR", text);
}

void engine_script_operations::exit_program() {
  // Set before the question about closing, so the display is already blocked while the program
  // closes. Every way out that leaves the engine running has to clear it again.
  display_blocked = true;
  if (!m_.close_query("", "")) {
    display_blocked = false;  // the engine stays: it must draw again
    return;
  }
  // Reached once closing is agreed. Running work and the automation timer are stopped before the
  // end of the program is requested, because the event loop may still run timers until the quit is
  // handled.
  m_.stop();
  if (m_.automation_timer_is_on()) m_.stop_automation_timer();
  if (end_program) end_program();
}

bool engine_script_operations::select_database() {
  std::string& path = program_wide_settings().database_path;
  // Cancelling, or choosing nothing, leaves the present database untouched and shows no message.
  auto folder = user_interaction_service().choose_folder("Select database", path);
  if (!folder || folder->empty()) return false;
  // Both subfolders are checked before anything is changed, so a folder that has materials but no
  // coatings is refused and the old database stays in use.
  for (const char* sub : {"materials", "coatings"}) {
    const std::string needed = with_slash_unless_empty(*folder) + sub;
    std::error_code ec;
    if (!fs::is_directory(needed, ec)) {
      report("Incorrect database structure\n\rSubfolder " + needed + " not found.");
      return false;
    }
  }
  // The new path is stored before the material list and the layer stacks are told to update, so
  // that they do not find the old one in the program settings.
  path = *folder;
  m_.database_chosen_by_person();
  if (m_.the_df_list) m_.the_df_list->update_database_path();
  if (m_.stacks) m_.stacks->update_database_path();
  return true;
}

void engine_script_operations::save_workbook_as() {
  workbook_service* book = m_.workbook();
  if (!book) return;
  auto file = user_interaction_service().save_file("Save workbook", "Workbook (*.xlsx);;Workbook 97 (*.xls)", "");
  if (!file) return;
  // The file name decides the format: .xls is saved as version 97, and any other extension, or
  // none, as 2007.
  const std::string version = get_extension(*file) == ".xls" ? "97" : "2007";
  if (!book->savetofile(*file, version)) report("The workbook could not be saved to " + *file + ": " + book->last_error());
}

void engine_script_operations::save_configuration_as() {
  auto file = user_interaction_service().save_file("Save configuration as", "Configurations (*.vx2);;All files (*)",
                                                   m_.configuration_file);
  if (file) m_.save_configuration_file(*file);
}

void engine_script_operations::show_workbook_as_modal_dialog(const std::string& hint) {
  if (!m_.program_workbook) return;
  // Showing the dialog needs both a function to show it and a person at the program. Without them
  // a modal dialog could hold up the script for good, so a note on the message board takes its
  // place and the script continues.
  if (!m_.show_workbook_as_model_dialog || !user_interaction_service().interactive()) {
    message_board_message("The workbook was not shown as a modal dialog (\"" + hint +
                          "\"): nobody can close it in this engine. The script goes on.");
    return;
  }
  m_.show_workbook_as_model_dialog(hint);
}

// The result tells the script interpreter whether to go on and not whether the load worked: true
// after a load or a reported failure, false when the script has to stop because a load is waiting
// for it to end.
bool engine_script_operations::load_configuration_from_sql_database(long long idx) {
  const std::string what = "The configuration of database row " + std::to_string(idx);
  if (m_.fit.fitting) {
    report(what + " was not loaded: a configuration cannot be loaded while a fit runs. Stop the fit first!");
    return true;
  }
  // One load can wait at a time. A second request stops its script as well and leaves the first
  // one in place.
  if (configuration_load_pending()) return false;
  Tconfig_db_access& db = *m_.MySQL_database_window;
  if (!db.connection()) {
    report(what + " was not loaded: no configuration database is connected.");
    return true;
  }
  // With no configuration script running there is nothing the load could pull away from under its
  // caller, so it is done at once.
  if (m_.configuration_scripts_running == 0) {
    load_sql_database_configuration_by_index(m_, idx);
    return true;
  }
  // The running script belongs to the configuration the load replaces.
  const auto row = db.configuration_row(idx);
  // The data is asked for only when the row exists. Missing either of them ends the request here,
  // before a file is written or anything is marked as pending.
  const auto data = row ? db.configuration_data(idx) : std::nullopt;
  if (!row || !data) {
    report("Problem: No configuration content found in database.");
    return true;
  }
  const std::string file = temporary_filename_in_user_folder();
  if (file.empty() || !save_file_atomically(file, *data)) {
    std::error_code ec;
    // Removes whatever a failed write may have left under the temporary name. Nothing is pending
    // yet at this point, so the destructor would not clean it up.
    if (!file.empty()) fs::remove(file, ec);
    report(what + " was not loaded: its file could not be written to " + file + ".");
    return true;
  }
  // File and row are set together, and run_pending_configuration_load relies on that when it
  // dereferences the row. The row is copied because the local one ends with this function.
  pending_load_file_ = file;
  pending_load_row_ = std::make_unique<quor_row>(*row);
  message_board_message(what + " is loaded when the running script has ended; the script stops here.");
  // Even with a delay of 0 the timer fires from the event loop and not inside this call, so the
  // script gets the chance to end first.
  schedule_pending_configuration_load(0);
  return false;
}

void engine_script_operations::schedule_pending_configuration_load(int delay_ms) {
  // Timers need an application's event loop. Without one the load stays pending until
  // run_pending_configuration_load is called directly.
  if (!QCoreApplication::instance()) return;
  QTimer::singleShot(delay_ms, event_context_.get(), [this] {
    // Checked again when the timer fires, because a direct call may have carried out the load in
    // the meantime. While a configuration script is still running, a new single shot tries again
    // 50 ms later, as often as needed.
    if (!configuration_load_pending()) return;
    if (m_.configuration_scripts_running > 0) {
      schedule_pending_configuration_load(50);
      return;
    }
    run_pending_configuration_load();
  });
}

// Returns true only for a load that worked. False also covers having nothing to load and a
// configuration script that is still running; in those cases the pending file and row are kept.
bool engine_script_operations::run_pending_configuration_load() {
  if (!configuration_load_pending() || m_.configuration_scripts_running > 0) return false;
  // The members give up the file and the row before the load starts, so from here on this function
  // alone owns and removes them. A load requested later can store its own file without this one
  // deleting it.
  const std::string file = std::exchange(pending_load_file_, std::string());
  const std::unique_ptr<quor_row> row = std::move(pending_load_row_);
  Tconfig_db_access& db = *m_.MySQL_database_window;
  // The row is handed over through the database object for the length of this one command and is
  // reset right after it, so a later load does not pick up the data of this row.
  db.sql_load_row = *row;
  const bool ok = process_sql_load_command(m_, "SQL_load " + file);
  db.sql_load_row.reset();
  std::error_code ec;
  // The temporary file is removed whether or not the load worked. A failed load is therefore not
  // tried again; the script has to request it anew.
  fs::remove(file, ec);
  if (ok) {
    // The caption has to be taken before view_command_info is cleared below, which happens after a
    // failure too, so that its text does not carry over to the next command.
    m_.caption = m_.view_command_info;
  } else {
    report("The configuration of database row " + std::to_string(row->idx) + " could not be loaded" +
           (m_.last_load_error.empty() ? std::string(".") : ": " + m_.last_load_error + "."));
  }
  m_.view_command_info.clear();
  return ok;
}

std::string engine_script_operations::sample_position_x_as_string() const {
  return single_to_string(m_.sample_position_x, 8, 2);
}
std::string engine_script_operations::sample_position_y_as_string() const {
  return single_to_string(m_.sample_position_y, 8, 2);
}
std::string engine_script_operations::sample_position_z_as_string() const {
  return single_to_string(m_.sample_position_z, 8, 2);
}

// ---------------------------------------------------------------------------
// the commands

void add_automation_commands(script_interpreter& in, TVEXOR_98_main& m, engine_script_operations& o) {
  using L = const script_line&;
  // Three wrappers turn an action without a result into a handler that returns true, which lets
  // the script go on. This one does nothing more. The handlers keep references to the engine and
  // the operations, so both have to outlive the registered commands.
  auto plain = [](auto action) {
    return [action](L l) {
      action(l);
      return true;
    };
  };
  // For commands that can change what is calculated: the data are updated first, and then the plot
  // is drawn from them.
  auto recalc = [&m](auto action) {
    return [&m, action](L l) {
      action(l);
      m.update_data();
      m.update_plot();
      return true;
    };
  };
  // Draws again without calculating, for commands that leave the data as they are.
  auto redraw = [&m](auto action) {
    return [&m, action](L l) {
      action(l);
      m.update_plot();
      return true;
    };
  };
  // The items are counted so that the first parameter after the command is number 2, as the
  // handlers below show.
  auto integer = [](L l, int n) { return script_line::to_integer(l.lower(n)); };

  // ----- acquisition -----
  in.add_line_command("acquire", plain([&m](L) { m.automation_target().acquire_spectra(); }));
  in.add_line_command("data acquisition: do it", recalc([&o](L) { o.data_acquisition_do_it(); }));
  // The operation returns false when the question is cancelled, but the wrapper drops that result,
  // so the script continues with the old delay.
  in.add_line_command("data acquisition: edit delay", recalc([&o](L) { o.data_acquisition_edit_delay(); }));
  in.add_line_command("data acquisition: edit number of measurements",
                      recalc([&o](L) { o.data_acquisition_edit_no_points(); }));

  // ----- automation timer and log -----
  auto sync_log_settings = [&m] {
    // The timer writes the log from its own settings. Copying the engine's values just before
    // writing makes a log file chosen earlier in the same script count, even if the timer has not
    // been started since.
    automation_settings& a = m.the_automation_timer().settings;
    a.logging = m.automation_logging;
    a.clear_log_file = m.automation_clear_log_file;
    a.log_file = m.automation_log_file;
  };
  in.add_line_command("start automation timer", plain([&m](L) { m.start_automation_timer(); }));
  in.add_line_command("stop automation timer", plain([&m](L) { m.stop_automation_timer(); }));
  in.add_line_command("toggle automation timer", plain([&m](L) { m.toggle_automation_timer(); }));
  // The step is kept twice, in the timer and in the engine settings. The timer's value leads and
  // is copied over, so the two agree again after the command.
  in.add_line_command("increase automation step", plain([&m](L) {
                        ++m.the_automation_timer().automation_step;
                        m.engine_settings::automation_step = m.the_automation_timer().automation_step;
                      }));
  in.add_line_command("reset automation step", plain([&m](L) {
                        m.the_automation_timer().automation_step = 0;
                        m.engine_settings::automation_step = 0;
                      }));
  in.add_item_command("set automation time interval",
                      plain([&m, integer](L l) { m.automation_time_interval = integer(l, 2); }));
  in.add_line_command("set automation log file", plain([&o](L) { o.set_automation_log_file(); }));
  in.add_line_command("write logging header", plain([&m, sync_log_settings](L) {
                        sync_log_settings();
                        m.the_automation_timer().write_logging_header();
                      }));
  in.add_line_command("write logging line", plain([&m, sync_log_settings](L) {
                        sync_log_settings();
                        m.the_automation_timer().write_logging_line();
                      }));

  // ----- time marker, waits and stopwatch -----
  in.add_line_command("set time marker", plain([](L) { time_marker = static_cast<std::int64_t>(my_gettickcount()); }));
  in.add_line_command("show time since last time marker", plain([](L) {
                        message_board_message("Time since last time marker [ms]: " +
                                              std::to_string(ms_since_last_time_marker()));
                      }));
  // The lower limit of 0 comes before the cast: -1 as an unsigned 32-bit number would be
  // 4294967295 ms, a wait of about 49 days.
  in.add_item_command("delay", plain([integer](L l) { Delay(static_cast<std::uint32_t>(std::max(0, integer(l, 2)))); }));
  in.add_item_command("delay since last time marker", plain([integer](L l) {
                        Delay_since_last_time_marker(static_cast<std::uint32_t>(std::max(0, integer(l, 2))));
                      }));
  // clock_switched is an optional callback that tells a listener about the change; the stopwatch
  // itself runs without it.
  in.add_line_command("start clock", plain([&m](L) {
                        program_stopwatch().start();
                        if (m.clock_switched) m.clock_switched();
                      }));
  in.add_line_command("stop clock", plain([&m](L) {
                        program_stopwatch().stop();
                        if (m.clock_switched) m.clock_switched();
                      }));

  // ----- automatic export and import of measured spectra -----
  using k = automatic_file_kind;
  // The result of the export is dropped here, as it is for the other export and import commands: a
  // failure does not stop the script.
  in.add_line_command("automatic export of measured spectra",
                      plain([&o](L) { o.automatic_export_of_measured_spectra(k::xy); }));
  in.add_line_command("automatic export of measured spectra to csv files",
                      plain([&o](L) { o.automatic_export_of_measured_spectra(k::csv); }));
  in.add_line_command("automatic export of measured spectra to excel files",
                      plain([&o](L) { o.automatic_export_of_measured_spectra(k::xlsx); }));
  in.add_line_command("automatic import of measured spectra",
                      plain([&o](L) { o.automatic_import_of_measured_spectra(k::xy); }));
  in.add_line_command("automatic import of measured spectra from csv files",
                      plain([&o](L) { o.automatic_import_of_measured_spectra(k::csv); }));
  in.add_line_command("automatic import of measured spectra from excel files",
                      plain([&o](L) { o.automatic_import_of_measured_spectra(k::xlsx); }));
  // A refused folder leaves the earlier setting in force. The export checks its folder again,
  // because it can also come from elsewhere, for instance from the folders generated next to the
  // database.
  in.add_item_command("set path for automatic spectrum export", plain([&m](L l) {
                        const std::string folder = l.as_written(2);
                        if (const std::string refusal =
                                m.file_access_refusal("Set path for automatic spectrum export", folder);
                            !refusal.empty())
                          report(refusal);
                        else
                          m.path_for_automatic_spectrum_export = folder;
                      }));

  // ----- batch fits -----
  in.add_line_command("prepare new batch fit", plain([&m](L) { batch_control_of(m).new_batch(); }));
  in.add_line_command("start batch fit", plain([&m](L) { batch_control_of(m).batch_fit(); }));
  in.add_line_command("stop batch fit", plain([&m](L) { batch_control_of(m).stop(); }));
  in.add_line_command("loop through batch results", plain([&m](L) { batch_control_of(m).loop_through_results(); }));
  in.add_line_command("prepare batch fit using quenta csv files",
                      plain([&m](L) { batch_control_of(m).new_batch_fit_for_quenta_51_files(); }));
  in.add_line_command("prepare quenta ngq batch fit",
                      plain([&m](L) { batch_control_of(m).prepare_quenta_ngq_batch_fit(); }));
  in.add_line_command("prepare ostrand exsitu batch fit",
                      plain([&m](L) { batch_control_of(m).prepare_ostrand_exsitu_batch_fit(); }));

  // ----- customer data -----
  in.add_line_command("search path containing quenta csv files",
                      plain([&m](L) { m.quenta_51_path_search = true; }));
  in.add_line_command("do not search path containing quenta csv files",
                      plain([&m](L) { m.quenta_51_path_search = false; }));
  in.add_line_command("extract single spectra from quenta csv files",
                      plain([&m](L) { extract_single_spectra_from_quenta_csv_files(m); }));
  in.add_line_command("extract single spectra from single quenta csv file",
                      plain([&m](L) { extract_single_spectra_from_single_quenta_csv_file(m); }));
  in.add_line_command("import all spectra from an quenta ngq exsitu file", plain([&m](L) { quenta_ngq_import(m); }));
  in.add_line_command("import all spectra from a ostrand exsitu file",
                      plain([&m](L) { import_all_spectra_from_ostrand_exsitu_file(m, false); }));
  in.add_line_command("import all spectra from a zeiss didavevadev database",
                      plain([&m](L) { import_all_spectra_from_zeiss_database(m); }));
  // The search text is the current sample description, not the item.
  in.add_item_command("select spectra from a zeiss didavevadev database", plain([&m](L) {
                        select_spectra_from_zeiss_database(m, m.engine_settings::sample_description);
                      }));
  in.add_line_command("didavevadev connect", plain([&m](L) {
                        std::string error;
                        // A failed connection without an error text passes silently; in either
                        // case the script goes on.
                        if (!thin_process_connect(m, &error) && !error.empty()) message_board_message(error);
                      }));
  in.add_line_command("didavevadev database select sample",
                      plain([&m](L) { thin_process_database_select_sample(m); }));
  // The positions are not used: the database is only connected.
  in.add_item_command("thin process database get spectra from position", plain([&m](L) {
                        std::string error;
                        if (!thin_process_connect(m, &error) && !error.empty()) message_board_message(error);
                      }));
  in.add_item_command("set didavevadev spectrum nickname", plain([&m](L l) {
                        set_thin_process_spectrum_nickname(m, l.as_written(2), l.as_written(3));
                        m.update_data();
                        m.update_plot();
                      }));

  // ----- bulk analysis -----
  in.add_item_command("bulk analysis command",
                      plain([&o](L l) { o.bulk().command(l.as_written(2), l.as_written(3)); }));
  in.add_line_command("bulk analysis do one fit", plain([&o](L) { o.bulk().fit_first_sample(); }));
  in.add_item_command("bulk analysis write report", plain([&o, &m](L) { o.bulk().write_report(m.workbook()); }));

  // ----- workbook and spreadsheet file -----
  in.add_line_command("clear workbook", plain([&m](L) {
                        // Without a workbook the command does nothing and gives no message;
                        // renaming a sheet and "workbook command" behave the same way.
                        if (workbook_service* b = m.workbook()) {
                          b->clear_workbook();
                          b->clear_this_sheet();
                          b->reset_dimensions();
                        }
                      }));
  in.add_line_command("save workbook", plain([&o](L) { o.save_workbook_as(); }));
  in.add_line_command("export fit results to workbook", plain([&m](L) { export_fit_results_to_workbook(m); }));
  // Mode 2: a sheet header that does not fit is replaced without a question.
  in.add_line_command("export data acquisition results to workbook",
                      plain([&m](L) { export_data_acquisition_results_to_workbook(m, 2); }));
  in.add_item_command("rename worksheet", plain([&m](L l) {
                        if (workbook_service* b = m.workbook()) b->rename_active_sheet(l.lower(2));
                      }));
  in.add_item_command("show workbook as modal dialog",
                      plain([&o](L l) { o.show_workbook_as_modal_dialog(l.lower(2)); }));
  in.add_item_command("workbook command", plain([&m](L l) {
                        if (workbook_service* b = m.workbook()) b->execute_command(l.command_line());
                      }));
  // The workbook file read, shown or written back keeps to the permitted
  // folders; showing it starts the desktop's program for it, which an
  // untrusted configuration does only when the person allows it.
  in.add_item_command("excel command", plain([&o, &m](L l) {
                        const std::string sub = l.lower(2);
                        // Finds the file the subcommand will touch. "open" and "load" name it in
                        // the third item, while "show" and "close" work on the file held from
                        // before. Other subcommands, and a "close" with no file held, give an
                        // empty name and skip the check below.
                        const std::string file = sub == "open" || sub == "load" ? l.as_written(3)
                                                 : sub == "show" || sub == "close" ? o.excel().file_name
                                                                                   : std::string();
                        const std::string what = "Excel command, " + sub;
                        if (!file.empty())
                          if (const std::string refusal = sub == "show"    ? m.external_file_refusal(file, what)
                                                          : sub == "close" ? m.file_write_refusal(what, file)
                                                                           : m.file_access_refusal(what, file);
                              !refusal.empty()) {
                            report(refusal);
                            return;
                          }
                        // The workbook read or written back goes through the folder that was checked.
                        const checked_reads reads(what, m.configuration_in_use());
                        const checked_writes checked(what, m.configuration_in_use());
                        excel_command(o.excel(), l.command_line(), l.as_written(3));
                      }));

  // ----- configuration database -----
  in.add_line_command("connect to ado database", redraw([&m](L) {
                        // The plot is drawn again even when there is no database window and
                        // nothing was connected.
                        if (m.MySQL_database_window) m.MySQL_database_window->ado_connect();
                      }));
  in.add_line_command("connect to first mysql database", redraw([&m](L) {
                        if (m.MySQL_database_window) m.MySQL_database_window->mysql_connect_1();
                      }));
  in.add_line_command("connect to second mysql database", redraw([&m](L) {
                        if (m.MySQL_database_window) m.MySQL_database_window->mysql_connect_2();
                      }));
  in.add_line_command("select database", plain([&o](L) { o.select_database(); }));
  // The one handler here without a wrapper, because its own result has to reach the interpreter:
  // false stops the script so that the waiting configuration can be loaded.
  in.add_item_command("load configuration from sql database", [&o](L l) {
    return o.load_configuration_from_sql_database(script_line::to_integer(l.as_written(2)));
  });
  in.add_line_command("generate sql table for fit results",
                      plain([&m](L) { generate_sql_table_for_fit_results(m); }));
  in.add_line_command("export results to sql database", redraw([&m](L) { write_fit_results_to_sql_table(m); }));

  // ----- view pages and elements -----
  in.add_item_command("go to view", recalc([&m](L l) {
                        if (m.views) m.views->select_view(l.as_written(2));
                      }));
  in.add_item_command("set label", recalc([&m](L l) {
                        if (m.views) m.views->set_label(l.as_written(2), l.as_written(3));
                      }));
  in.add_item_command("view object command", plain([&m](L l) {
                        if (m.views) m.views->process_object_command(l.command_line());
                      }));

  // ----- files and program -----
  in.add_item_command("copy file", plain([&o](L l) {
                        // The file number may be a formula and is rounded, so 2.6 picks the third
                        // file. The test comes first because casting a NaN or a number beyond the
                        // int range is undefined; such values become 0, which copy_file turns
                        // down.
                        const float n = script_line::to_formula(l.lower(5));
                        const int number = std::isfinite(n) && std::fabs(n) < 2e9f
                                               ? static_cast<int>(std::nearbyint(n))
                                               : 0;
                        o.copy_file(l.as_written(2), l.as_written(3), l.as_written(4), number);
                      }));
  // The file manager is a program started on the file's folder: the same
  // decision as for any file the configuration opens.
  in.add_item_command("open explorer and show file", plain([&o, &m](L l) {
                        if (const std::string refusal =
                                m.external_file_refusal(l.as_written(2), "Open explorer and show file");
                            !refusal.empty())
                          report(refusal);
                        else if (!o.show_in_file_manager(l.as_written(2)))
                          report("The file manager could not be opened for " + l.as_written(2) + ".");
                      }));
  in.add_item_command("show message dialog", recalc([&o](L l) { o.show_message_dialog(l.lower(2)); }));
  in.add_line_command("save as", plain([&o](L) { o.save_configuration_as(); }));
  in.add_line_command("exit program", plain([&o](L) { o.exit_program(); }));
}
